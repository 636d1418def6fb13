#include "cli_test_support.h"

#include "cli/scan_command.h"
#include "search/match_line.h"
#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tamrack::cli {
namespace {

using testing::hexBytes;
using testing::runCommand;
using testing::sameOutput;
using testing::TempFolder;

struct TableCase {
    const char* name;
    const char* bytes;
    std::vector<std::string> options; // before DIGITS
    std::string digits;
    const char* out;
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanCommandTableTest : public ::testing::TestWithParam<TableCase> {};

// The engine's own cases, through the whole command: the printed lines must be the window's
// lines, at the default chunk size and at every small one.
TEST_P(ScanCommandTableTest, PrintsTheWindowsLines) {
    const TableCase& c = GetParam();
    const TempFolder folder;
    const std::string file = folder.write("data.bin", hexBytes(c.bytes));
    const std::size_t length = c.digits.size();
    std::vector<std::string> chunkOptions{"--chunk-size=1", "--chunk-size=2", "--chunk-size=3"};
    if (length > 1) {
        chunkOptions.push_back("--chunk-size=" + std::to_string(length - 1));
    }
    chunkOptions.push_back(""); // the default
    for (const std::string& chunk : chunkOptions) {
        std::vector<std::string> arguments = c.options;
        if (!chunk.empty()) {
            arguments.push_back(chunk);
        }
        arguments.push_back(c.digits);
        arguments.push_back(file);
        const auto result = runCommand(arguments);
        EXPECT_EQ(result.out, c.out) << chunk;
        EXPECT_EQ(result.err, "") << chunk;
        EXPECT_EQ(result.status, std::string(c.out).empty() ? 1 : 0) << chunk;
    }
}

constexpr const char* Eight = "00 13 24 35 46 13 24 35";

const TableCase TableCases[] = {
    {"low_345", Eight, {}, "345", "1-  132435\n5-  132435\n"},
    {"high_123", Eight, {"--high"}, "123", "1-  132435\n5-  132435\n"},
    {"low_46_none", Eight, {}, "46", ""},
    {"high_4", Eight, {"--high"}, "4", "4-  46\n"},
    {"exactly_pattern_length", "13 24 35", {}, "345", "0-  132435\n"},
    {"overlap_11_in_111", "11 11 11", {}, "11", "0-  1111\n1-  1111\n"},
    {"five_a", "05 0A", {}, "5A", "0-  050A\n"},
    {"low_5", "05 15 25", {}, "5", "0-  05\n1-  15\n2-  25\n"},
    {"high_5_none", "05 15 25", {"--high"}, "5", ""},
    {"whole_5", "05 15 25", {"--whole"}, "5", "0-  05\n"},
    {"typed_letters_normalised", "0A 0B 0C 0E 0F", {}, "sVxRg", "0-  0A0B0C0E0F\n"},
    {"space_is_digit_0", "01 02 00 03", {}, "12 3", "0-  01020003\n"},
    {"accented_digit_is_0",
     "30 31 40",
     {},
     "\xC3\xA9"
     "1",
     "0-  3031\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanCommandTableTest, ::testing::ValuesIn(TableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScanCommand, HitAtOffset255HasNoLeadingZerosAndNoLimitOnLines) {
    const TempFolder folder;
    std::vector<std::uint8_t> bytes(300'000, 0x00);
    bytes[255] = 0x07;
    // Every other position hits "0": far more lines than one output block holds.
    EXPECT_EQ(runCommand({"7", folder.write("a", bytes)}).out, "FF-  07\n");
    const auto all = runCommand({"0", folder.write("b", bytes)});
    std::string expected;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        if (offset != 255) {
            expected += FormatMatchLine(offset, std::span(bytes).subspan(offset, 1)) + "\n";
        }
    }
    EXPECT_TRUE(sameOutput(all.out, expected));
}

// One line longer than the output block: a pattern of 700,000 digits.
TEST(ScanCommand, PrintsALineLongerThanTheOutputBlock) {
    const TempFolder folder;
    const std::size_t length = 700'000;
    const std::string file = folder.write("zeros", std::vector<std::uint8_t>(length + 1, 0x00));
    const auto result = runCommand({std::string(length, '0'), file});
    const std::string run(2 * length, '0');
    EXPECT_TRUE(sameOutput(result.out, "0-  " + run + "\n1-  " + run + "\n"));
    EXPECT_EQ(result.status, 0);
}

// Files that fail are reported in order on the error stream; the others are still searched,
// their lines named; any failure makes the status 2 even though there were hits.
TEST(ScanCommand, SearchesTheRemainingFilesAfterAFailure) {
    const TempFolder folder;
    const std::string first = folder.write("first", hexBytes("11 11 11"));
    const std::string last = folder.write("last", hexBytes("00 11 11"));
    const std::string empty = folder.write("empty", std::string());
    const std::string shortFile = folder.write("short", hexBytes("11"));
    const std::string missing = folder.path() + "/missing";
#ifdef _WIN32
    // A device must be refused, not read.
    const std::string fifo = "NUL";
#else
    // A FIFO without a writer must be refused, not waited on.
    const std::string fifo = folder.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    const auto result =
        runCommand({"11", first, missing, folder.path(), empty, fifo, shortFile, "", last});
    EXPECT_EQ(result.out, first + ":0-  1111\n" + first + ":1-  1111\n" + last + ":1-  1111\n");
    EXPECT_EQ(result.err, "tamrack-scan: " + missing + ": Error 53- File not found\n" +
                              "tamrack-scan: " + folder.path() +
                              ": is a folder (use -r to search inside it)\n" +
                              "tamrack-scan: " + fifo + ": Error 75- Path/File access error\n" +
                              "tamrack-scan: : Error 52- Bad file name or number\n");
    EXPECT_EQ(result.status, 2);
}

struct StatusCase {
    const char* name;
    std::vector<std::string> files; // names in the fixture folder
    int status;
};

void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

class ScanCommandStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ScanCommandStatusTest, ExitsAsGrepDoes) {
    const TempFolder folder;
    folder.write("hit", hexBytes("05 0A"));
    folder.write("none", hexBytes("0A 05"));
    folder.write("empty", std::string());
    folder.write("short", hexBytes("05"));
    std::vector<std::string> arguments{"5A"};
    for (const auto& name : GetParam().files) {
        arguments.push_back(folder.path() + "/" + name);
    }
    const auto result = runCommand(arguments);
    EXPECT_EQ(result.status, GetParam().status);
    // Only a failure writes to the error stream; empty and short files are no failure.
    EXPECT_EQ(result.err.empty(), GetParam().status != 2) << result.err;
}

const StatusCase StatusCases[] = {
    {"hit", {"hit"}, 0},
    {"no_hit", {"none"}, 1},
    {"empty_file", {"empty"}, 1},
    {"shorter_than_pattern", {"short"}, 1},
    {"hit_in_second_file", {"none", "empty", "hit"}, 0},
    {"missing_file", {"missing"}, 2},
    {"failure_beats_hit", {"hit", "missing"}, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanCommandStatusTest, ::testing::ValuesIn(StatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the window would list for these bytes, one line each.
std::string wholeBufferOutput(const std::vector<std::uint8_t>& bytes, const std::u16string& typed) {
    struct Sink : ScanSink {
        Sink(const std::vector<std::uint8_t>& b, std::size_t l) : bytes(b), length(l) {}
        std::uint64_t yield(std::uint64_t wanted) override { return wanted; }
        void report(std::span<const std::uint64_t> hits) override {
            for (const auto offset : hits) {
                out += FormatMatchLine(offset, std::span(bytes).subspan(offset, length)) + "\n";
            }
        }
        const std::vector<std::uint8_t>& bytes;
        std::size_t length;
        std::string out;
    } sink(bytes, typed.size());
    ScanNibbles(bytes, NormalizePattern(typed).values, BitChoice::Low, sink);
    return sink.out;
}

// A sparse file reads as the zeros of its holes: runs across every edge between data and a
// hole give the same lines as the same bytes read whole.
TEST(ScanCommand, ReadsTheHolesOfASparseFileAsZeros) {
    const TempFolder folder;
    // A multiple of the usual file system blocks, so the holes stay holes.
    constexpr std::size_t Block = 16 * 1024;
    std::vector<std::uint8_t> bytes(6 * Block, 0x00);
    std::mt19937 random(11);
    for (const std::size_t block : {1, 3, 4}) {
        for (std::size_t i = block * Block; i < (block + 1) * Block; ++i) {
            bytes[i] = static_cast<std::uint8_t>(random() % 3 == 0 ? 0x1A : random() % 2);
        }
    }
    // "0A0" across each edge: hole, A, 0 and A, 0, hole.
    for (const std::size_t edge : {1 * Block, 3 * Block}) {
        bytes[edge] = 0x0A;
        bytes[edge + 1] = 0x00;
    }
    for (const std::size_t edge : {2 * Block, 5 * Block}) {
        bytes[edge - 2] = 0x00;
        bytes[edge - 1] = 0x0A;
    }
    const std::string path = folder.path() + "/sparse";
    std::vector<std::pair<std::uint64_t, std::string>> dataBlocks;
    for (const std::size_t block : {1, 3, 4}) {
        const auto* start = reinterpret_cast<const char*>(bytes.data()) + block * Block;
        dataBlocks.emplace_back(block * Block, std::string(start, Block));
    }
    ASSERT_TRUE(test_files::WriteSparseFile(path, bytes.size(), dataBlocks));
    const std::string edgeHits = wholeBufferOutput(bytes, u"0A0");
    // Hole then data, and data then hole, at each edge of the data blocks.
    for (const char* line : {"3FFF-  000A00", "7FFE-  000A00", "BFFF-  000A00", "13FFE-  000A00"}) {
        EXPECT_NE(("\n" + edgeHits).find("\n" + std::string(line) + "\n"), std::string::npos)
            << line;
    }
    const std::string zeroHits = wholeBufferOutput(bytes, u"000");
    for (const char* chunk :
         {"--chunk-size=1000", "--chunk-size=4097", "--chunk-size=16385", "--chunk-size=4194304"}) {
        EXPECT_TRUE(sameOutput(runCommand({chunk, "0A0", path}).out, edgeHits)) << chunk;
        EXPECT_TRUE(sameOutput(runCommand({chunk, "000", path}).out, zeroHits)) << chunk;
    }
}

TEST(ScanCommand, CountsHitsPerFile) {
    const TempFolder folder;
    const std::string a = folder.write("a", hexBytes("11 11 11 11"));
    const std::string b = folder.write("b", hexBytes("22"));
    const std::string missing = folder.path() + "/missing";
    EXPECT_EQ(runCommand({"--count", "11", a}).out, "3\n");
    const auto several = runCommand({"--count", "11", a, missing, b, "-"}, "\x01\x01");
    EXPECT_EQ(several.out, a + ":3\n" + b + ":0\n(standard input):1\n");
    EXPECT_EQ(several.err, "tamrack-scan: " + missing + ": Error 53- File not found\n");
    EXPECT_EQ(several.status, 2);
    EXPECT_EQ(runCommand({"--count", "11", b}).status, 1);
}

// The files of /proc report length 0 and still hold bytes: they are searched, not taken as
// empty.
TEST(ScanCommand, SearchesAFileThatReportsLengthZeroButHoldsBytes) {
    const char* const made = "/proc/version"; // the same text at every read
    const std::string bytes = testing::readWholeFile(made);
    if (bytes.empty()) {
        GTEST_SKIP() << "no " << made;
    }
    const auto zeros = static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x0F) == 0; }));
    ASSERT_GT(zeros, 0u);
    const auto result = runCommand({"--count", "0", made});
    EXPECT_EQ(result.out, std::to_string(zeros) + "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST(ScanCommand, ReadsStandardInputForDash) {
    const TempFolder folder;
    const std::string file = folder.write("file", hexBytes("05 0A"));
    EXPECT_EQ(runCommand({"5A", "-"}, "\x05\x0a\x05\x0a").out, "0-  050A\n2-  050A\n");
    EXPECT_EQ(runCommand({"5A", file, "-"}, "\x15\x1a").out,
              file + ":0-  050A\n(standard input):0-  151A\n");
}

TEST(ScanCommand, RefusesEmptyDigitsBeforeLookingAtFiles) {
    const auto result = runCommand({"--count", "", "/no/such/file"});
    EXPECT_EQ(result.err, "tamrack-scan: Enter data to find first!\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 2);
}

TEST(ScanCommand, ReportsAnOutputThatCannotBeWritten) {
    const TempFolder folder;
    const std::string file = folder.write("zeros", std::string(1000, '\0'));
    // Windows has no device that is always full, and Wine cannot show a full disk: there the
    // mapping of ERROR_DISK_FULL is tested alone (failure_win_test.cpp).
    const int full = test_files::OpenForTest("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string errPath = folder.path() + "/err";
    const int err = test_files::OpenForTest(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    const std::vector<std::string> arguments{"0", file};
    const int status = RunScanCommand(arguments, ScanStreams{-1, full, err});
    test_files::CloseFd(full);
    test_files::CloseFd(err);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(testing::readWholeFile(errPath), "tamrack-scan: write error: Error 61- Disk full\n");
}

// With files searched in parallel, a failing output stops every searcher and is reported once.
TEST(ScanCommand, ReportsAnOutputThatCannotBeWrittenFromParallelSearches) {
    const TempFolder folder;
    std::vector<std::string> arguments{"-j", "3", "0"};
    for (int i = 0; i < 12; ++i) {
        arguments.push_back(folder.write("zeros" + std::to_string(i), std::string(200'000, '\0')));
    }
    const int full = test_files::OpenForTest("/dev/full", O_WRONLY);
    if (full < 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const std::string errPath = folder.path() + "/err";
    const int err = test_files::OpenForTest(errPath, O_WRONLY | O_CREAT | O_TRUNC);
    const int status = RunScanCommand(arguments, ScanStreams{-1, full, err});
    test_files::CloseFd(full);
    test_files::CloseFd(err);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(testing::readWholeFile(errPath), "tamrack-scan: write error: Error 61- Disk full\n");
}

TEST(ScanCommand, ExplainsAWrongCommandLine) {
    const auto result = runCommand({"--high", "--whole", "5", "file"});
    EXPECT_EQ(result.err, "tamrack-scan: --high and --whole cannot be used together\n"
                          "Try 'tamrack-scan --help' for more information.\n");
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 2);
}

} // namespace
} // namespace tamrack::cli
