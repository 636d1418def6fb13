#include "scan_command.h"

#include <csignal>
#include <string>
#include <vector>

#ifdef _WIN32
#include "shared/native_path.h"

// The arguments as the system holds them, in UTF-16: the narrow ones would come in the ANSI
// code page, which loses every digit and file name outside it.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(tamrack::Utf8FromUtf16(argv[i]));
    }
    // A reader that goes away shows as a failed WriteFile, which ends the command quietly.
    return tamrack::cli::RunScanCommand(arguments, tamrack::cli::ScanStreams{});
}
#else
int main(int argc, char** argv) {
    // A reader that goes away shows as EPIPE from write, which ends the command quietly with
    // status 2, instead of a signal that kills it.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tamrack::cli::RunScanCommand(arguments, tamrack::cli::ScanStreams{});
}
#endif
