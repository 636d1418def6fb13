#pragma once

#include <span>
#include <string>

namespace tamrack::cli {

// The descriptors the command works on; tests hand it files and pipes of their own.
struct ScanStreams {
    int input = 0;
    int output = 1;
    int error = 2;
};

inline constexpr int ExitHit = 0;
inline constexpr int ExitNoHit = 1;
inline constexpr int ExitTrouble = 2;

// The whole of tamrack-scan: `arguments` are those after the program's name. Returns the exit
// status: 0 when some file had a hit, 1 when none had, 2 when the command line was wrong, any
// file failed or the output could not be written (this beats the other two). A failing file is
// reported on the error stream and the remaining files are still searched; a failing output
// (the reader of a pipe gone) ends the command at once and quietly.
int RunScanCommand(std::span<const std::string> arguments, const ScanStreams& streams);

} // namespace tamrack::cli
