/*
 * Checks NormalizePattern, which turns typed UTF-16 text into upper-case hex text plus one nibble
 * value per code unit. Hex digits keep their value, certain other letters stand in for a hex digit
 * regardless of case, and every other unit, including spaces, becomes 0. Each row's output is
 * normalised again and must not change.
 */
#include "search/nibble_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tamrack {
namespace {

struct NormalizeCase {
    const char* name;
    std::u16string typed;
    std::u16string normalized;
    // There is one value per UTF-16 code unit of the typed text, so a surrogate pair gives two
    // zeros.
    NibblePattern values;
};

// Test names show the row's name rather than its bytes.
void PrintTo(const NormalizeCase& row, std::ostream* out) {
    *out << row.name;
}

class NormalizePatternTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePatternTest, GivesTextAndValues) {
    const auto& c = GetParam();
    const NormalizedPattern result = NormalizePattern(c.typed);
    EXPECT_EQ(result.text, c.normalized);
    EXPECT_EQ(result.values, c.values);
    // Normalising again changes nothing.
    const NormalizedPattern again = NormalizePattern(result.text);
    EXPECT_EQ(again.text, result.text);
    EXPECT_EQ(again.values, result.values);
}

// The substitutes follow these rows: S, Q and Z become A; V, N and H become B; X becomes C; W and
// R become E; G becomes F. For example, "Hello" gives B, E, then three zeros, and '/', '[', '`'
// and '{', which sit just outside the digit and letter ranges, give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, NormalizePatternTest,
    ::testing::Values(
        NormalizeCase{"lower_ff", u"ff", u"FF", {15, 15}},
        NormalizeCase{
            "neighbours_and_junk", u"a1 sx-zg", u"A10AC0AF", {10, 1, 0, 10, 12, 0, 10, 15}},
        NormalizeCase{"hello", u"Hello", u"BE000", {11, 14, 0, 0, 0}},
        NormalizeCase{"space_inside_is_a_zero", u"12 34", u"12034", {1, 2, 0, 3, 4}},
        NormalizeCase{"blanks_only", u"   ", u"000", {0, 0, 0}},
        NormalizeCase{"rw", u"rw", u"EE", {14, 14}},
        NormalizeCase{"d_is_only_itself", u"d", u"D", {13}},
        NormalizeCase{"letter_o", u"O", u"0", {0}}, NormalizeCase{"accented", u"\u00e9", u"0", {0}},
        NormalizeCase{"every_substitute_upper",
                      u"SQZVNHXWRG",
                      u"AAABBBCEEF",
                      {10, 10, 10, 11, 11, 11, 12, 14, 14, 15}},
        NormalizeCase{"every_substitute_lower",
                      u"sqzvnhxwrg",
                      u"AAABBBCEEF",
                      {10, 10, 10, 11, 11, 11, 12, 14, 14, 15}},
        NormalizeCase{"letters_that_stand_for_nothing", u"IJKLMOPTUYijklmoptuy",
                      u"00000000000000000000", NibblePattern(20, 0)},
        NormalizeCase{"between_nine_and_a", u":;<=>?@", u"0000000", NibblePattern(7, 0)},
        NormalizeCase{"just_outside_ranges", u"/G[`{", u"0F000", {0, 15, 0, 0, 0}},
        NormalizeCase{
            "all_digits",
            u"0123456789abcdefABCDEF",
            u"0123456789ABCDEFABCDEF",
            {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15}},
        // A fullwidth "A" and a long s are not Latin letters here, and a character outside
        // the 16-bit range counts as its two code units.
        NormalizeCase{"non_latin", u"\uFF21\u017F", u"00", {0, 0}},
        NormalizeCase{"surrogate_pair", u"\U0001F600", u"00", {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack
