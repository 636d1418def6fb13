#pragma once

// Helpers shared by the command-line scanner's tests: a private folder of fixture files, and
// two ways to run the command (in-process, and as the built program) that capture its output.

#include "tests/support/scan_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamrack::cli::testing {

using tamrack::testing::hexBytes;

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return m_path; }
    // Writes a file of these bytes into the folder and returns its full path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs RunScanCommand in this process with `input` as its standard input and files as its
// output and error streams.
RunResult runCommand(const std::vector<std::string>& arguments, const std::string& input = {});

enum class ProgramOutput {
    File,       // captured in RunResult::out
    ClosedPipe, // a pipe whose reader has already gone
};

// Runs the built tamrack-scan program with `input` written to its standard input through a
// pipe. The status is the exit status, or 128 + the signal that ended it. One implementation
// per system (cli_test_support_posix.cpp, cli_test_support_win.cpp).
RunResult runProgram(const std::vector<std::string>& arguments, const std::string& input = {},
                     ProgramOutput output = ProgramOutput::File);

// Runs the built program with standard input from /dev/null, as the user `uid` when this test
// runs as root (the folder checks of a real user: root may read anything), else as itself. The
// user runs a copy of the program that it can reach, wherever the build lies.
RunResult runProgramAsUser(unsigned uid, const std::vector<std::string>& arguments);

std::string readWholeFile(const std::string& path);

// Compares two outputs of many lines, showing only the first line that differs: GoogleTest's
// own diff of two long texts takes time and memory quadratic in their lines.
::testing::AssertionResult sameOutput(const std::string& actual, const std::string& expected);

} // namespace tamrack::cli::testing
