/*
 * Tests the settings file reader and writer. ParseSettings turns file bytes into an optional
 * SettingsValues holding a path, a search text and a check state from 0 to 2. FormatSettings
 * writes those three values as CRLF-ended lines. The table-driven suites compare one-line
 * descriptions of the read result, so a failing row shows both the expected and the actual
 * outcome, including a rejected file, in one string. One suite varies only the third line to pin
 * down the number rules. The round-trip tests write values and read them back, from fixed rows and
 * from 2000 random texts kept inside the reader's limits.
 */
#include "settings/settings_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>

namespace tamrack {
namespace {

// One line for a reading's outcome, bytes outside printable ASCII escaped, so a failing row
// shows the whole picture in one comparison.
std::string escaped(const std::string& bytes) {
    // Builds the result byte by byte. Printable ASCII stays as it is and every other byte becomes
    // a four-character escape, so "a\r" comes out as "a\x0D".
    std::string out;
    for (const char c : bytes) {
        // The cast to unsigned char makes a high byte such as 0xFF compare as 255 and print as FF,
        // not as a negative value.
        const auto byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, so a literal "\x0D" in a value can't be mistaken for an
        // escaped CR byte.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            out.push_back(c);
        } else {
            // Eight bytes hold "\x", two hex digits and the terminating NUL.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        }
    }
    return out;
}

std::string describe(const std::optional<SettingsValues>& values) {
    // A present value always starts with "path=[", so "no settings" can't collide with a
    // description of real values.
    if (!values) {
        return "no settings";
    }
    return "path=[" + escaped(values->path) + "] search=[" + escaped(values->search) +
           "] check=" + std::to_string(values->checkState);
}

// The name is used both as the gtest test-name suffix and by PrintTo. It must therefore hold only
// letters, digits and underscores, and be unique within the suite.
struct ParseCase {
    const char* name;
    std::string bytes;
    // Empty means the reader must reject these bytes.
    std::optional<SettingsValues> expected;
};

// On failure gtest prints the parameter through this overload. Only the name is printed, because
// the assertion message already carries the escaped bytes.
void PrintTo(const ParseCase& row, std::ostream* out) {
    *out << row.name;
}

SettingsValues values(std::string path, std::string search, int checkState) {
    return SettingsValues{std::move(path), std::move(search), checkState};
}

class ParseSettingsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseSettingsTest, GivesTheWindowState) {
    const ParseCase& row = GetParam();
    // Comparing the two description strings puts the whole read result side by side on failure,
    // whether the result is missing or has a wrong field.
    EXPECT_EQ(describe(ParseSettings(row.bytes)), describe(row.expected))
        << "file bytes: " << escaped(row.bytes);
}

// Named empty optional, used in the rows that expect the file to be rejected.
const std::optional<SettingsValues> None;

// The rules as a user meets them, then the choices made where the rules leave a case open.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParseSettingsTest,
    ::testing::Values(
        ParseCase{"worked_example", "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n",
                  values("C:\\Games\\dragonw2.nes", "12F3", 1)},
        ParseCase{"empty_search_line", "C:\\a\r\n\r\n0\r\n", values("C:\\a", "", 0)},
        ParseCase{"grayed_state", "C:\\a\r\n12\r\n2\r\n", values("C:\\a", "12", 2)},
        ParseCase{"no_bytes", "", None}, ParseCase{"one_line", "C:\\a\r\n", None},
        ParseCase{"two_lines", "C:\\a\r\n12\r\n", None},
        ParseCase{"state_out_of_range", "C:\\a\r\n12\r\n3\r\n", None},
        ParseCase{"third_line_empty", "C:\\a\r\n12\r\n\r\n", values("C:\\a", "12", 0)},
        ParseCase{"third_line_no_number", "C:\\a\r\n12\r\nyes\r\n", values("C:\\a", "12", 0)},
        ParseCase{"comma_in_path", "D:\\a,b\\x.nes\r\n1F\r\n0\r\n", values("D:\\a", "b\\x.nes", 1)},
        ParseCase{"all_three_on_one_line", "a,b,2\r\n", values("a", "b", 2)},
        ParseCase{"commas_only", ",,\r\n", values("", "", 0)},
        ParseCase{"empty_lines_are_empty_values", "\r\n\r\n\r\n", values("", "", 0)},
        ParseCase{"leading_spaces_dropped", "   C:\\a\r\n  12\r\n 1\r\n", values("C:\\a", "12", 1)},
        ParseCase{"quoted_path", "\"C:\\My Games\\a.nes\"\r\n12\r\n1\r\n",
                  values("C:\\My Games\\a.nes", "12", 1)},
        ParseCase{"quoted_keeps_comma", "\"D:\\a,b\"\r\n12\r\n0\r\n", values("D:\\a,b", "12", 0)},
        ParseCase{"spaces_then_quote", "  \" a \"\r\n12\r\n0\r\n", values(" a ", "12", 0)},
        ParseCase{"empty_quotes", "\"\"\r\n12\r\n1\r\n", values("", "12", 1)},
        ParseCase{"quoted_state", "a\r\nb\r\n\"2\"\r\n", values("a", "b", 2)},
        ParseCase{"quote_inside_value_is_plain", "C:\\a\"b\r\n1\"2\r\n0\r\n",
                  values("C:\\a\"b", "1\"2", 0)},
        // Open cases, as chosen.
        ParseCase{"tabs_in_front_skipped", "\tC:\\a\r\n \t12\r\n\t1\r\n", values("C:\\a", "12", 1)},
        ParseCase{"tabs_inside_kept", "C:\\a\tb\r\n1\t2\r\n0\r\n", values("C:\\a\tb", "1\t2", 0)},
        ParseCase{"blanks_after_plain_value_dropped", "C:\\a \t \r\n12 \r\n1 \r\n",
                  values("C:\\a", "12", 1)},
        ParseCase{"text_after_closing_quote_dropped", "\"C:\\a\" b c\r\n12\r\n0\r\n",
                  values("C:\\a", "12", 0)},
        ParseCase{"comma_after_closing_quote_splits", "\"a\" x,b\r\n1\r\n", values("a", "b", 1)},
        ParseCase{"quote_spans_line_ends", "\"/a\r\nb\"\r\nQ\r\n1\r\n", values("/a\r\nb", "Q", 1)},
        ParseCase{"quote_spans_lone_cr_and_lf", "\"a\rb\nc,d\"\r\n12\r\n2\r\n",
                  values("a\rb\nc,d", "12", 2)},
        ParseCase{"quoted_search_spans_line_ends", "p\r\n\"1\r\n2\" x\r\n1\r\n",
                  values("p", "1\r\n2", 1)},
        ParseCase{"unclosed_quote_runs_to_end_of_file", "\"C:\\a\r\n12\r\n1\r\n", None},
        ParseCase{"unclosed_quote_in_second_value", "a\r\n\"b\r\n1\r\n", None},
        ParseCase{"unclosed_quote_at_end_of_file", "a\r\nb\r\n\"2", values("a", "b", 2)},
        ParseCase{"lone_lf_line_ends", "a\nb\n1\n", values("a", "b", 1)},
        ParseCase{"lone_cr_line_ends", "a\rb\r1\r", values("a", "b", 1)},
        ParseCase{"lf_cr_is_two_line_ends", "a\n\rb\r\n1\r\n", values("a", "", 0)},
        ParseCase{"last_line_without_line_end", "a\r\nb\r\n2", values("a", "b", 2)},
        ParseCase{"last_line_without_line_end_checked", "a\r\nb\r\n3", None},
        ParseCase{"only_blanks_left_for_third", "a\r\nb\r\n \t ", None},
        ParseCase{"rest_after_third_value_ignored", "a\r\nb\r\n1\r\ngarbage,\"\r\n\r\n",
                  values("a", "b", 1)},
        ParseCase{"high_bytes_kept", "C:\\\xC3\xA9\r\n\xFF\x80\r\n0\r\n",
                  values("C:\\\xC3\xA9", "\xFF\x80", 0)},
        ParseCase{"nul_byte_kept", std::string("a\0b\r\n1\r\n0\r\n", 11),
                  values(std::string("a\0b", 3), "1", 0)}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

struct NumberCase {
    const char* name;
    std::string text;
    // Empty means the whole file must be rejected, which is how an out-of-range state shows up.
    std::optional<int> expected;
};

void PrintTo(const NumberCase& row, std::ostream* out) {
    *out << row.name;
}

class CheckStateNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CheckStateNumberTest, ReadsTheThirdValue) {
    const NumberCase& row = GetParam();
    // The number under test goes in the third line, between fixed first two lines and a CRLF, so
    // only the number rules vary. For example, "1.5" becomes "C:\a\r\n12\r\n1.5\r\n" and is
    // expected to give 2.
    const auto read = ParseSettings("C:\\a\r\n12\r\n" + row.text + "\r\n");
    // A rejected file is flattened to nullopt, so "3" and "-1" compare directly against an empty
    // expectation.
    const std::optional<int> state = read ? std::optional<int>(read->checkState) : std::nullopt;
    EXPECT_EQ(state, row.expected) << "third line: " << escaped(row.text);
}

INSTANTIATE_TEST_SUITE_P(
    NumberRules, CheckStateNumberTest,
    ::testing::Values(
        NumberCase{"zero", "0", 0}, NumberCase{"one", "1", 1}, NumberCase{"two", "2", 2},
        NumberCase{"empty", "", 0}, NumberCase{"no_number", "abc", 0},
        NumberCase{"digit_then_letter", "1F", 1}, NumberCase{"trailing_spaces", "1   ", 1},
        NumberCase{"plus_sign", "+1", 1}, NumberCase{"minus_zero", "-0", 0},
        NumberCase{"leading_zeros", "0000000000000000000002", 2},
        NumberCase{"half_rounds_to_even_0", "0.5", 0},
        NumberCase{"half_rounds_to_even_2", "1.5", 2},
        NumberCase{"half_rounds_to_even_2b", "2.5", 2}, NumberCase{"half_with_zeros", "0.5000", 0},
        NumberCase{"over_half", "0.50000001", 1}, NumberCase{"under_half", "2.4999", 2},
        // Exact decimal rounding: a double would read this as 1.5 and give 2.
        NumberCase{"just_under_half_exactly", "1.49999999999999999999999", 1},
        NumberCase{"over_two_and_half", "2.5000001", std::nullopt},
        NumberCase{"three", "3", std::nullopt}, NumberCase{"minus_one", "-1", std::nullopt},
        NumberCase{"large", "70000", std::nullopt},
        NumberCase{"beyond_any_integer", "99999999999999999999999999", std::nullopt},
        NumberCase{"minus_half_is_zero", "-0.5", 0}, NumberCase{"minus_small_is_zero", "-0.4", 0},
        NumberCase{"minus_rounds_to_minus_one", "-0.6", std::nullopt},
        NumberCase{"spaces_inside_ignored", "1 . 5", 2},
        NumberCase{"space_joins_digits", "1 5", std::nullopt},
        NumberCase{"tab_joins_digits", "1\t5", std::nullopt},
        NumberCase{"space_after_sign", "- 1", std::nullopt}, NumberCase{"point_first", ".6", 1},
        NumberCase{"point_last", "1.", 1}, NumberCase{"point_alone", ".", 0},
        NumberCase{"sign_alone", "-", 0}, NumberCase{"two_signs", "+-1", 0},
        NumberCase{"second_point_ends", "1.5.9", 2}, NumberCase{"no_exponent", "2E3", 2},
        NumberCase{"no_negative_exponent", "1e-9", 1}, NumberCase{"no_hex_prefix", "0x2", 0},
        NumberCase{"no_ampersand_prefix", "&H2", 0}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return info.param.name; });

// The 32 bytes add up as 21 path bytes plus CRLF (23), "12F3" plus CRLF (29), and "1" plus CRLF
// (32).
TEST(FormatSettingsTest, WritesTheWorkedExampleIn32Bytes) {
    const std::string bytes = FormatSettings(values("C:\\Games\\dragonw2.nes", "12F3", 1));
    EXPECT_EQ(bytes, "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n");
    EXPECT_EQ(bytes.size(), 32u);
}

TEST(FormatSettingsTest, WritesTextsAsTheyAre) {
    // The writer adds no quoting or escaping. A value with a leading blank or a quote after blanks
    // is written raw, as in the second check, and would not read back unchanged.
    EXPECT_EQ(FormatSettings(values("", "", 0)), "\r\n\r\n0\r\n");
    EXPECT_EQ(FormatSettings(values(" \"a,b\" ", "\t", 2)), " \"a,b\" \r\n\t\r\n2\r\n");
}

struct RoundTripCase {
    const char* name;
    SettingsValues written;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ReadsBackWhatWasWritten) {
    const SettingsValues& written = GetParam().written;
    // Both sides go through describe, so a write whose read-back is rejected fails as "no
    // settings" against the written values.
    EXPECT_EQ(describe(ParseSettings(FormatSettings(written))), describe(written));
}

INSTANTIATE_TEST_SUITE_P(
    OrdinaryValues, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"worked_example", values("C:\\Games\\dragonw2.nes", "12F3", 1)},
        RoundTripCase{"all_empty", values("", "", 0)},
        RoundTripCase{"spaces_inside", values("/home/u/My Games/x y.nes", "0123456789ABCDEF", 2)},
        RoundTripCase{"tabs_inside", values("C:\\a\tb", "1 2\t3", 0)},
        RoundTripCase{"quotes_after_the_start", values("a\"b\"", "x\"", 1)},
        RoundTripCase{"bytes_beyond_ascii", values("C:\\\xC3\xA9\xE2\x82\xAC", "\xFF", 2)},
        RoundTripCase{"texts_that_look_like_numbers", values("-1", "2.5", 0)}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Every text inside the limits reads back: no blank at either end, no quote at the start, no
// comma, CR or LF. Drawn from the characters that the rules treat specially.
TEST(RoundTripTest, AnyTextWithinTheLimitsReadsBack) {
    // Each member is a byte the rules treat specially, or an ordinary one for contrast. The last
    // two are high bytes that pick draws singly, so they can appear alone or in any order.
    const std::string alphabet = " \t\",.+-0125aZ\\\xC3\xA9";
    // The fixed seed makes every run draw the same 2000 pairs, so a failure repeats exactly.
    std::mt19937 random(20240611);
    // uniform_int_distribution has a closed range, so lengths run from 0 to 12 inclusive.
    std::uniform_int_distribution<std::size_t> length(0, 12);
    // The top is size minus one because the range is closed on both ends.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const auto draw = [&] {
        // Keeps drawing until a text meets the limits. CR and LF are not in the alphabet, so only
        // blanks at either end, a leading quote and commas need rejecting here.
        for (;;) {
            std::string text;
            for (std::size_t n = length(random); n > 0; --n) {
                text.push_back(alphabet[pick(random)]);
            }
            // The emptiness check guards front() and back(), and an empty text counts as having no
            // blank end.
            const bool blankEnd = !text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                                    text.back() == ' ' || text.back() == '\t');
            // Only a leading quote is excluded, because a quote later in the text reads as a plain
            // byte, as the quote_inside_value_is_plain row shows.
            if (!blankEnd && (text.empty() || text.front() != '"') &&
                text.find(',') == std::string::npos) {
                return text;
            }
        }
    };
    for (int i = 0; i < 2000; ++i) {
        // i % 3 cycles the check state through 0, 1 and 2, so each legal state is written about
        // 667 times with separately drawn path and search texts.
        const SettingsValues written = values(draw(), draw(), i % 3);
        // ASSERT stops at the first mismatch, so one bad draw gives one failure report instead of
        // possibly hundreds.
        ASSERT_EQ(describe(ParseSettings(FormatSettings(written))), describe(written));
    }
}

} // namespace

// Found by argument lookup, so a round-trip row shows as its values rather than raw bytes.
void PrintTo(const SettingsValues& row, std::ostream* out) {
    *out << describe(row);
}

} // namespace tamrack
