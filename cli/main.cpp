#include "scan_command.h"

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // A reader that goes away shows as EPIPE from write, which ends the command quietly with
    // status 2, instead of a signal that kills it.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tamrack::cli::RunScanCommand(arguments, tamrack::cli::ScanStreams{});
}
