#include "search/match_line.h"

#include <gtest/gtest.h>

#include <ostream>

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
        char buffer[MaxOffsetDigits];
        const char* end = WriteOffsetText(buffer, offset);
        std::string text(static_cast<const char*>(buffer), end);
        EXPECT_EQ(std::stoull(text, nullptr, 16), offset);
        EXPECT_TRUE(text == "0" || text.front() != '0') << text;
    }
}

} // namespace
} // namespace tamrack
