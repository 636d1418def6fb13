// The hexdump context after match lines (-C, -A, -B) and its colours: the rows around each run,
// groups where contexts touch, "--" between groups, at the edges of the file and of every
// piece the file is read in.

#include "cli_test_support.h"

#include "cli/context_printer.h"
#include "search/match_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tamrack::cli {
namespace {

using testing::hexBytes;
using testing::runCommand;
using testing::sameOutput;
using testing::TempFolder;

TEST(ContextOutput, PrintsRowsAfterTheMatchLinesOfEachGroup) {
    const TempFolder folder;
    // Hits at 1 and 5 share one group; the hit at 0x25 has a group of its own.
    std::vector<std::uint8_t> bytes = hexBytes("00 13 24 35 46 13 24 35");
    bytes.resize(0x30, 0x41);
    bytes[0x25] = 0x13;
    bytes[0x26] = 0x24;
    bytes[0x27] = 0x35;
    const std::string file = folder.write("rom.bin", bytes);
    const auto result = runCommand({"-C", "2", "345", file});
    EXPECT_EQ(result.out,
              "1-  132435\n"
              "5-  132435\n"
              "00000000  00 13 24 35 46 13 24 35  41 41                    |..$5F.$5AA      |\n"
              "--\n"
              "25-  132435\n"
              "00000020           41 41 13 24 35  41 41                    |   AA.$5AA      |\n");
    EXPECT_EQ(result.status, 0);
    // With colours the run's bytes are highlighted, in the hex and in the text.
    const auto colored = runCommand({"-A", "1", "--color=always", "345", file});
    EXPECT_NE(colored.out.find("5-  132435\n00000000     \x1b[01;31m13\x1b[m \x1b[01;31m24\x1b[m "
                               "\x1b[01;31m35\x1b[m 46 \x1b[01;31m13"),
              std::string::npos)
        << colored.out;
    // auto is never on when the output is not a terminal
    EXPECT_EQ(runCommand({"-C", "2", "--color", "345", file}).out, result.out);
}

TEST(ContextOutput, SeparatesTheGroupsOfDifferentFiles) {
    const TempFolder folder;
    const std::string a = folder.write("a", hexBytes("03 04 05"));
    const std::string none = folder.write("none", hexBytes("00"));
    const std::string b = folder.write("b", hexBytes("03 04 05"));
    for (const char* jobs : {"1", "2"}) {
        EXPECT_EQ(runCommand({"-j", jobs, "-C1", "345", a, none, b}).out,
                  a + ":0-  030405\n00000000  03 04 05" + std::string(42, ' ') +
                      "|...             |\n" + "--\n" + b + ":0-  030405\n00000000  03 04 05" +
                      std::string(42, ' ') + "|...             |\n")
            << jobs;
    }
}

// The rows and match lines as they should come out, worked out from the whole file at once.
std::string expectedContext(const std::vector<std::uint8_t>& bytes, std::uint8_t digit,
                            std::size_t runLength, std::size_t before, std::size_t after) {
    const std::vector<std::uint64_t> hits =
        tamrack::testing::ReferenceHits(bytes, NibblePattern(runLength, digit), BitChoice::Low);
    std::string out;
    std::size_t next = 0;
    while (next < hits.size()) {
        // One group: every hit whose context reaches the end of the one before.
        const std::size_t first = next;
        const std::uint64_t groupStart = hits[first] > before ? hits[first] - before : 0;
        std::uint64_t groupEnd = hits[first] + runLength + after;
        while (++next < hits.size() &&
               (hits[next] > before ? hits[next] - before : 0) <= groupEnd) {
            groupEnd = hits[next] + runLength + after;
        }
        groupEnd = std::min<std::uint64_t>(groupEnd, bytes.size());
        if (first > 0) {
            out += "--\n";
        }
        std::size_t line = first;
        for (std::uint64_t row = groupStart - groupStart % 16; row < groupEnd; row += 16) {
            // A hit's line comes before the first row that shows its context.
            while (line < next && (hits[line] > before ? hits[line] - before : 0) < row + 16) {
                out +=
                    FormatMatchLine(hits[line], std::span(bytes).subspan(hits[line], runLength)) +
                    "\n";
                ++line;
            }
            const std::uint64_t from = std::max(row, groupStart);
            const std::uint64_t to = std::min(row + 16, groupEnd);
            out += FormatHexdumpRow(row, from, std::span(bytes).subspan(from, to - from), false,
                                    [](std::uint64_t) { return false; });
        }
    }
    return out;
}

struct ContextCase {
    const char* name;
    std::vector<std::string> options;
    std::size_t before;
    std::size_t after;
    std::size_t runLength;
    const char* placement; // where the hits go
};

void PrintTo(const ContextCase& c, std::ostream* out) {
    *out << c.name;
}

class ContextCaseTest : public ::testing::TestWithParam<ContextCase> {};

// Every small chunk size puts the piece edges everywhere: under a run, inside the context
// before and after it, between two runs of one group.
TEST_P(ContextCaseTest, MatchesTheWholeFileAtEveryChunkSize) {
    const ContextCase& c = GetParam();
    const TempFolder folder;
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(300);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(0x40 + random() % 6); // never ends in 9
    }
    const std::string placement = c.placement;
    const auto plant = [&](std::size_t at) {
        for (std::size_t k = 0; k < c.runLength; ++k) {
            bytes[at + k] = 0x39;
        }
    };
    if (placement == "start_and_end") {
        plant(0);
        plant(bytes.size() - c.runLength);
    } else if (placement == "overlapping") {
        for (const std::size_t at : {40, 42, 47, 60, 100, 101, 102, 140}) {
            plant(at);
        }
    } else { // scattered
        for (std::size_t at = 5; at + c.runLength < bytes.size(); at += 13 + random() % 30) {
            plant(at);
        }
    }
    const std::string file = folder.write("data.bin", bytes);
    const std::string expected = expectedContext(bytes, 9, c.runLength, c.before, c.after);
    ASSERT_FALSE(expected.empty());
    for (const char* chunk : {"1", "2", "3", "5", "16", "17", "64", "4096"}) {
        std::vector<std::string> arguments = c.options;
        arguments.push_back(std::string("--chunk-size=") + chunk);
        arguments.push_back(std::string(c.runLength, '9'));
        arguments.push_back(file);
        EXPECT_TRUE(sameOutput(runCommand(arguments).out, expected)) << "chunk " << chunk;
    }
}

const ContextCase ContextCases[] = {
    {"start_and_end_C3", {"-C", "3"}, 3, 3, 2, "start_and_end"},
    {"start_and_end_C40", {"--context=40"}, 40, 40, 1, "start_and_end"},
    {"overlapping_C2", {"-C2"}, 2, 2, 2, "overlapping"},
    {"overlapping_touching_A1", {"-A", "1"}, 0, 1, 1, "overlapping"},
    {"overlapping_C0", {"-C", "0"}, 0, 0, 3, "overlapping"},
    {"scattered_B20", {"--before-context", "20"}, 20, 0, 2, "scattered"},
    {"scattered_A33_B5", {"-A33", "-B", "5"}, 5, 33, 4, "scattered"},
    {"scattered_C100", {"-C", "100"}, 100, 100, 1, "scattered"},
};

INSTANTIATE_TEST_SUITE_P(Table, ContextCaseTest, ::testing::ValuesIn(ContextCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
