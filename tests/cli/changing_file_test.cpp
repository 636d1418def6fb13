// Files that change while tamrack-scan reads them, and a file that is its own output: the scan
// never reports a byte that is not in the file, never hides a failure and never runs forever.

#include "cli_test_support.h"

#include "cli/scan_command.h"
#include "shared/searched_file.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <vector>

namespace tamrack::cli {
namespace {

using testing::readWholeFile;
using testing::runCommand;
using testing::TempFolder;

std::string hexOffset(int offset) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), digits[offset % 16]);
        offset /= 16;
    } while (offset != 0);
    return text;
}

class ChangingFileTest : public ::testing::Test {
protected:
    void TearDown() override { SearchedFile::SetReadFaultHookForTesting({}); }
};

TEST_F(ChangingFileTest, BytesAddedWhileTheFileIsReadAreNeverReported) {
    // The file only ever holds 0x11; what grows after the open (written bytes, and a hole
    // past them) must not be searched, nor taken for zeros.
    const TempFolder folder;
    const std::string path = folder.write("grows.bin", std::string(64, '\x11'));
    SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t offset) {
        if (offset == 0) {
            const int fd = test_files::OpenForTest(path, O_WRONLY | O_APPEND);
            const bool wrote = test_files::WriteTo(fd, std::string(4096, '\x11')) == 4096;
            test_files::CloseFd(fd);
            return wrote && test_files::Truncate(path, 1 << 20) ? 0 : EBADF;
        }
        return 0;
    });
    for (const std::string digits : {"00", "11"}) {
        const auto result = runCommand({"--count", "--chunk-size=16", digits, path});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, digits == "00" ? "0\n" : "63\n") << digits;
        ASSERT_TRUE(test_files::Truncate(path, 64));
    }
}

TEST_F(ChangingFileTest, AFileThatShrinksReportsError62AndKeepsItsLines) {
    const TempFolder folder;
    const std::string path = folder.write("shrinks.bin", std::string(64, '\x03'));
    SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t offset) {
        return offset == 16 && !test_files::Truncate(path, 20) ? EBADF : 0;
    });
    const auto result = runCommand({"--chunk-size=16", "3", path});
    EXPECT_EQ(result.status, ExitTrouble);
    EXPECT_EQ(result.err, "tamrack-scan: " + path + ": Error 62- Input past end of file\n");
    // The lines of the bytes read before the file went short stand, and come first: the four
    // still there at 16..19 are searched too, then the read finds the end too early.
    std::string expected;
    for (int offset = 0; offset < 20; ++offset) {
        expected += hexOffset(offset) + "-  03\n";
    }
    EXPECT_EQ(result.out, expected);
}

TEST_F(ChangingFileTest, AnInputThatIsTheOutputIsSkipped) {
    const TempFolder folder;
    const std::string data = folder.write("data.bin", std::string(4, '\x00'));
    const std::string outPath = folder.write("out.txt", "");
    const std::string errPath = folder.path() + "/err";
    const int out = test_files::OpenForTest(outPath, O_WRONLY | O_APPEND);
    const int err = test_files::OpenForTest(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    const int in = test_files::OpenForTest(test_files::NullDevice, O_RDONLY);
    const std::vector<std::string> arguments{"0", data, outPath};
    const int status = RunScanCommand(arguments, ScanStreams{in, out, err});
    test_files::CloseFd(in);
    test_files::CloseFd(out);
    test_files::CloseFd(err);
    EXPECT_EQ(status, ExitTrouble);
    EXPECT_EQ(readWholeFile(errPath),
              "tamrack-scan: " + outPath + ": input file is also the output\n");
    // The other file is searched as usual, and the output holds exactly its lines.
    EXPECT_EQ(readWholeFile(outPath),
              data + ":0-  00\n" + data + ":1-  00\n" + data + ":2-  00\n" + data + ":3-  00\n");
}

struct OutputThenReadCase {
    const char* name;
    const char* jobs;
    int files;
};

void PrintTo(const OutputThenReadCase& row, std::ostream* out) {
    *out << row.name;
}

class OutputThenReadFailsTest : public ::testing::TestWithParam<OutputThenReadCase> {
protected:
    void TearDown() override { SearchedFile::SetReadFaultHookForTesting({}); }
};

// The output fails while the first piece of a file is printed, and the read of the next piece
// fails too: the scan may make that read before it stops, but the run ends with the output's
// failure alone, as it would had the read never been made.
TEST_P(OutputThenReadFailsTest, ReportsOnlyTheOutputsFailure) {
    constexpr std::uint64_t Piece = 256 * 1024;
    const TempFolder folder;
    std::vector<std::string> arguments{"--chunk-size=" + std::to_string(Piece), "-j",
                                       GetParam().jobs, "0"};
    for (int i = 0; i < GetParam().files; ++i) {
        // Every byte a hit: the first piece alone prints more than the output's block.
        arguments.push_back(
            folder.write("zeros" + std::to_string(i), std::string(Piece + Piece / 4, '\0')));
    }
    const int full = test_files::OpenForTest("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    SearchedFile::SetReadFaultHookForTesting(
        [](std::uint64_t offset) { return offset >= Piece ? EIO : 0; });
    const std::string errPath = folder.path() + "/err";
    const int err = test_files::OpenForTest(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    const int status = RunScanCommand(arguments, ScanStreams{-1, full, err});
    test_files::CloseFd(full);
    test_files::CloseFd(err);
    EXPECT_EQ(status, ExitTrouble);
    EXPECT_EQ(readWholeFile(errPath), "tamrack-scan: write error: Error 61- Disk full\n");
}

INSTANTIATE_TEST_SUITE_P(Table, OutputThenReadFailsTest,
                         ::testing::Values(OutputThenReadCase{"one_file", "1", 1},
                                           OutputThenReadCase{"files_in_parallel", "3", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
