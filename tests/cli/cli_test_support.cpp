/*
 * Test helpers for the scan command: TempFolder creates a fresh folder under the test temp
 * directory, writes named files into it, and deletes the folder and its contents when destroyed.
 * runCommand runs RunScanCommand with its input, output and error streams backed by files in a
 * private TempFolder, then reads them back with readWholeFile. sameOutput compares two outputs
 * and, on a mismatch, names the first line that differs.
 */
#include "cli_test_support.h"

#include "cli/scan_command.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tamrack::cli::testing {

TempFolder::TempFolder()
    : m_path(test_files::MakeFolder(::testing::TempDir(), "tamrack-scan-").string()) {}

TempFolder::~TempFolder() {
    // Errors are swallowed so the destructor never throws; a folder that cannot be removed is left
    // behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempFolder::write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    return write(name, std::string(bytes.begin(), bytes.end()));
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    const std::string path = m_path + "/" + name;
    // As UTF-8, so that Windows does not take the name through its ANSI code page.
    test_files::WriteWholeFile(
        std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), bytes);
    return path;
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

::testing::AssertionResult sameOutput(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t lineStart = 0;
    std::size_t lineNumber = 1;
    const std::size_t common = std::min(actual.size(), expected.size());
    // Walks the shared prefix, recording where the line holding the first difference starts; for
    // "a\nb" against "a\nc" this ends with lineStart 2 and lineNumber 2.
    for (std::size_t i = 0; i < common && actual[i] == expected[i]; ++i) {
        if (actual[i] == '\n') {
            lineStart = i + 1;
            ++lineNumber;
        }
    }
    const auto lineAt = [&](const std::string& text) {
        const std::size_t end = text.find('\n', lineStart);
        // A text that ends before lineStart shows "(end)". With no later newline, end is npos, so
        // the 200-character cap bounds the substring.
        return lineStart >= text.size()
                   ? std::string("(end)")
                   : text.substr(lineStart, std::min<std::size_t>(end - lineStart, 200));
    };
    return ::testing::AssertionFailure()
           << "outputs of " << actual.size() << " and " << expected.size()
           << " bytes differ first in line " << lineNumber << ":\n  actual:   " << lineAt(actual)
           << "\n  expected: " << lineAt(expected);
}

RunResult runCommand(const std::vector<std::string>& arguments, const std::string& input) {
    const TempFolder streams;
    const std::string inputPath = streams.write("input", input);
    const std::string outPath = streams.path() + "/out";
    const std::string errPath = streams.path() + "/err";
    const int in = test_files::OpenForTest(inputPath, O_RDONLY);
    const int out = test_files::OpenForTest(outPath, O_WRONLY | O_CREAT | O_TRUNC);
    const int err = test_files::OpenForTest(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    RunResult result;
    result.status = RunScanCommand(arguments, ScanStreams{in, out, err});
    test_files::CloseFd(in);
    test_files::CloseFd(out);
    test_files::CloseFd(err);
    // The files are read only after their descriptors are closed, and before streams deletes its
    // folder on return.
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

} // namespace tamrack::cli::testing
