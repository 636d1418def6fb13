/*
 * Checks the text of one match line: the offset in upper-case hex with no leading zeros, then "-
 * ", then each byte as two hex digits. MatchLineLength must give exactly that text's size.
 * WriteOffsetText must write an offset's digits with no leading zeros. WriteMatchLines, the bulk
 * form, is compared line by line with FormatMatchLine, staying within the room that MatchLinesRoom
 * reports.
 */
#include "search/match_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace tamrack {
namespace {

struct LineCase {
    const char* name;
    std::uint64_t offset;
    std::vector<std::uint8_t> run;
    const char* line;
};

// Test names show the row's name rather than its bytes.
void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.name;
}

class MatchLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(MatchLineTest, FormatsOffsetSeparatorAndBytes) {
    const auto& c = GetParam();
    const std::string line = FormatMatchLine(c.offset, c.run);
    EXPECT_EQ(line, c.line);
    // The length must match the text exactly. For example, offset 0x1F0 with three bytes gives
    // "1F0-  132435": 3 digits, 3 separator characters and 6 byte digits, so 12.
    EXPECT_EQ(line.size(), MatchLineLength(c.offset, c.run.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MatchLineTest,
    ::testing::Values(LineCase{"offset_zero", 0, {0x13, 0x24, 0x35}, "0-  132435"},
                      LineCase{"small_bytes_get_a_leading_zero", 0, {0x05, 0x0A}, "0-  050A"},
                      LineCase{"offset_1F0", 0x1F0, {0x13, 0x24, 0x35}, "1F0-  132435"},
                      LineCase{"offset_255", 255, {0x00}, "FF-  00"},
                      LineCase{"offset_256", 256, {0xFF}, "100-  FF"},
                      LineCase{"above_4_GiB", 0x100000010ULL, {0xAB, 0xCD}, "100000010-  ABCD"},
                      LineCase{"largest_offset", UINT64_MAX, {0x7F}, "FFFFFFFFFFFFFFFF-  7F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MatchLine, OffsetTextHasNoLeadingZeros) {
    for (std::uint64_t offset : {0ULL, 1ULL, 15ULL, 16ULL, 0xFFFULL, 0x1000ULL, 0xDEADBEEFULL}) {
        // Only MaxOffsetDigits characters are given, so the widest offset, sixteen digits for
        // UINT64_MAX, must fit with no terminator.
        char buffer[MaxOffsetDigits];
        const char* end = WriteOffsetText(buffer, offset);
        std::string text(static_cast<const char*>(buffer), end);
        EXPECT_EQ(std::stoull(text, nullptr, 16), offset);
        // Parsing the text back proves the digits; this check adds that only zero itself may begin
        // with '0'.
        EXPECT_TRUE(text == "0" || text.front() != '0') << text;
    }
}

struct LinesCase {
    const char* name;
    std::string prefix;
    std::uint64_t windowOffset;
    std::vector<std::uint64_t> hits; // indices into a window holding the bytes 00, 01, 02, ...
    std::size_t runLength;
};

void PrintTo(const LinesCase& row, std::ostream* out) {
    *out << row.name;
}

class MatchLinesTest : public ::testing::TestWithParam<LinesCase> {};

// The bulk form must give, byte for byte, the lines of FormatMatchLine each after the prefix
// and ending in a line feed, and must write nothing past the room it asks for.
TEST_P(MatchLinesTest, GivesTheSameTextAsOneLineAtATime) {
    const auto& c = GetParam();
    std::vector<std::uint8_t> window(300);
    // The window holds 300 bytes, but the counter is 8 bits, so the bytes wrap after FF: index 256
    // holds 00 and index 299 holds 2B.
    std::iota(window.begin(), window.end(), std::uint8_t{0});
    std::string expected;
    for (const std::uint64_t hit : c.hits) {
        expected +=
            c.prefix +
            FormatMatchLine(c.windowOffset + hit, std::span(window).subspan(hit, c.runLength)) +
            "\n";
    }
    const std::size_t room = MatchLinesRoom(c.hits.size(), c.prefix.size(), c.runLength);
    constexpr char Untouched = '#';
    // The 64 marker characters past the reported room reveal any write beyond it.
    std::string buffer(room + 64, Untouched);
    const char* end =
        WriteMatchLines(buffer.data(), c.prefix, c.windowOffset, window, c.hits, c.runLength);
    // This is asserted rather than expected, so the string below is never built from a pointer
    // past the buffer.
    ASSERT_LE(end, buffer.data() + room);
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.data()), end), expected);
    // Every character from room onward must still be the marker.
    EXPECT_EQ(buffer.find_first_not_of(Untouched, room), std::string::npos);
}

// Both ends are included, so every(0, 257) gives 258 hits; last must not be below first.
std::vector<std::uint64_t> every(std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> hits(last - first + 1);
    std::iota(hits.begin(), hits.end(), first);
    return hits;
}

// Together the rows take the offset from one digit up to sixteen. For example, 0xFFFFFF00 + 250 is
// eight digits and + 256 is 0x100000000, nine digits; UINT64_MAX - 299 + 299 is the largest
// offset.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchLinesTest,
    ::testing::Values(
        LinesCase{"no_hits", "", 0, {}, 2},
        // One digit, then two, then the first kept high digits at 256.
        LinesCase{"offsets_0_to_257", "", 0, every(0, 257), 1},
        LinesCase{"high_digits_change_between_lines", "", 0x0FF0, {0, 15, 16, 17, 255, 256}, 3},
        LinesCase{"sparse_hits", "", 0x12345, {1, 100, 200, 299}, 1},
        LinesCase{"eight_and_nine_digits", "", 0xFFFFFF00, every(250, 290), 2},
        LinesCase{"above_4_GiB", "", 0x1'0000'0000, {0, 5, 255, 256}, 4},
        LinesCase{"sixteen_digits", "", UINT64_MAX - 299, {0, 1, 298, 299}, 1},
        LinesCase{"prefix_of_files", "a.nes:", 0x100, every(0, 20), 2},
        LinesCase{"prefix_longer_than_a_line", std::string(40, 'p') + ":", 7, {0, 9}, 1},
        LinesCase{"long_run", "", 0, {0, 1, 2}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack
