// The built program itself: what only a separate process shows (its arguments, standard input
// through a real pipe, a reader that goes away, exit statuses) and a file above 4 GiB.

#include "cli_test_support.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace tamrack::cli {
namespace {

using testing::hexBytes;
using testing::ProgramOutput;
using testing::runProgram;
using testing::TempFolder;

TEST(ScanProgram, HelpShowsUsageWithAnExample) {
    const auto result = runProgram({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.out.starts_with("Usage: tamrack-scan [OPTION]... [--] DIGITS FILE...\n"))
        << result.out;
    EXPECT_NE(result.out.find("tamrack-scan 345 dragonw2.nes"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST(ScanProgram, VersionIsTheProjects) {
    const auto result = runProgram({"--version"});
    EXPECT_EQ(result.out, "tamrack-scan " TAMRACK_VERSION "\n");
    EXPECT_EQ(result.status, 0);
}

TEST(ScanProgram, SearchesAPipeOnStandardInput) {
    const TempFolder folder;
    const std::string file = folder.write("eight", hexBytes("00 13 24 35 46 13 24 35"));
    const auto result = runProgram({"345", file, "-"}, std::string("\x03\x04\x05", 3));
    EXPECT_EQ(result.out,
              file + ":1-  132435\n" + file + ":5-  132435\n(standard input):0-  030405\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(runProgram({"345", "-"}, "xyz").status, 1);
}

TEST(ScanProgram, FailuresGoToStandardErrorWithStatus2) {
    const auto result = runProgram({"5", "/no/such/file"});
#ifdef _WIN32
    // Windows tells a missing folder on the way from a missing file.
    EXPECT_EQ(result.err, "tamrack-scan: /no/such/file: Error 76- Path not found\n");
#else
    EXPECT_EQ(result.err, "tamrack-scan: /no/such/file: Error 53- File not found\n");
#endif
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(runProgram({"", "/no/such/file"}).err, "tamrack-scan: Enter data to find first!\n");
}

// Digits and file names outside any 8-bit code page reach the program whole: on Windows they
// travel as UTF-16 and are read by wmain, not through the ANSI code page.
TEST(ScanProgram, ArgumentsOutsideTheCodePageSurvive) {
    const TempFolder folder;
    // é, two CJK characters and a character above U+FFFF.
    const std::string name = "caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.bin";
    const std::string file = folder.write(name, hexBytes("30 31 40 00 01 0A"));
    // é is no digit and counts as 0.
    EXPECT_EQ(runProgram({"\xC3\xA9"
                          "1",
                          file})
                  .out,
              "0-  3031\n3-  0001\n");
    // A character above U+FFFF is two characters in the search box: two 0 digits.
    const auto result = runProgram({"\xF0\x9F\x98\x80"
                                    "1",
                                    file, file});
    EXPECT_EQ(result.out, file + ":2-  400001\n" + file + ":2-  400001\n") << result.err;
}

// A reader that has gone (head, a closed pager) ends the program at once, without a message
// and without claiming success.
TEST(ScanProgram, EndsQuietlyWhenTheReaderGoes) {
    const TempFolder folder;
    const std::string zeros = folder.write("zeros", std::string(1 << 20, '\0'));
    const auto result = runProgram({"0", zeros}, {}, ProgramOutput::ClosedPipe);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "");
    // The same with a folder searched by several threads: all of them stop.
    for (int i = 0; i < 8; ++i) {
        folder.write("more" + std::to_string(i), std::string(1 << 18, '\0'));
    }
    const auto parallel =
        runProgram({"-r", "-j", "4", "0", folder.path()}, {}, ProgramOutput::ClosedPipe);
    EXPECT_EQ(parallel.status, 2);
    EXPECT_EQ(parallel.err, "");
}

// Offsets past 32 bits, through a sparse file that costs no disk space: one hit straddles the
// 4 GiB mark (also an edge of the default chunk size), one lies above it.
TEST(ScanProgram, FindsHitsAboveFourGiB) {
#if defined(__SANITIZE_ADDRESS__)
    // Unoptimised and instrumented, scanning the 4 GiB takes half a minute; the optimised build
    // runs this in well under a second, and the code is the same for every offset.
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    const TempFolder folder;
    const std::string path = folder.path() + "/sparse.img";
    constexpr std::uint64_t FourGiB = std::uint64_t{1} << 32;
    ASSERT_TRUE(test_files::WriteSparseFile(
        path, FourGiB + 65536, {{FourGiB - 1, "\x13\x24\x35"}, {FourGiB + 12345, "\x13\x24\x35"}}));
    if (test_files::AllocatedBytes(path) > (std::uint64_t{64} << 20)) {
        GTEST_SKIP() << "this file system does not keep files sparse";
    }
    const auto result = runProgram({"345", path});
    EXPECT_EQ(result.out, "FFFFFFFF-  132435\n100003039-  132435\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

} // namespace
} // namespace tamrack::cli
