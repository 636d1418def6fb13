#include "cli/command_line.h"

#include "search/nibble_pattern.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tamrack::cli {
namespace {

// The parse rendered as one line, so a row compares one string and a failure shows it all.
std::string describe(const CommandLine& command) {
    switch (command.action) {
    case CommandAction::Help:
        return "help";
    case CommandAction::Version:
        return "version";
    case CommandAction::UsageError:
        return "error: " + command.error;
    case CommandAction::Scan:
        break;
    }
    std::string text =
        "scan bits=" + std::to_string(static_cast<int>(command.bits)) +
        (command.mode == OutputMode::Count ? " count" : "") +
        (command.chunkSize != DefaultChunkSize ? " chunk=" + std::to_string(command.chunkSize)
                                               : "") +
        " digits=[" + command.digits + "] files=";
    for (const auto& file : command.files) {
        text += "[" + file + "]";
    }
    return text;
}

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* parsed;
};

void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
    EXPECT_EQ(describe(ParseCommandLine(GetParam().arguments)), GetParam().parsed);
}

const ParseCase ParseCases[] = {
    {"digits_and_file", {"345", "a.nes"}, "scan bits=0 digits=[345] files=[a.nes]"},
    {"high", {"--high", "123", "a"}, "scan bits=1 digits=[123] files=[a]"},
    {"whole", {"--whole", "5", "a"}, "scan bits=2 digits=[5] files=[a]"},
    {"count_and_several_files",
     {"--count", "5", "a", "-", "b"},
     "scan bits=0 count digits=[5] files=[a][-][b]"},
    {"double_dash_before_dashed_digits", {"--", "-5", "a"}, "scan bits=0 digits=[-5] files=[a]"},
    {"options_end_at_digits", {"5", "--count", "-x"}, "scan bits=0 digits=[5] files=[--count][-x]"},
    {"lone_dash_is_digits_not_option", {"-", "a"}, "scan bits=0 digits=[-] files=[a]"},
    {"empty_digits_are_kept", {"", "a"}, "scan bits=0 digits=[] files=[a]"},
    {"chunk_size", {"--chunk-size=3", "5", "a"}, "scan bits=0 chunk=3 digits=[5] files=[a]"},
    {"help_wins", {"--count", "--help", "--bogus"}, "help"},
    {"version", {"--version"}, "version"},
    {"high_and_whole",
     {"--high", "--whole", "5", "a"},
     "error: --high and --whole cannot be used together"},
    {"unknown_option", {"--hihg", "5", "a"}, "error: unknown option '--hihg'"},
    {"short_option_unknown", {"-c", "5", "a"}, "error: unknown option '-c'"},
    {"chunk_size_zero",
     {"--chunk-size=0", "5", "a"},
     "error: invalid chunk size in '--chunk-size=0'"},
    {"chunk_size_text",
     {"--chunk-size=4k", "5", "a"},
     "error: invalid chunk size in '--chunk-size=4k'"},
    {"nothing", {}, "error: missing DIGITS"},
    {"only_options", {"--count", "--"}, "error: missing DIGITS"},
    {"no_file", {"345"}, "error: missing FILE"},
};

INSTANTIATE_TEST_SUITE_P(Table, ParseCommandLineTest, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    std::string digits;
    std::u16string normalised;
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.name;
}

class DigitsDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// What the search box would have shown after the window normalised the same text.
TEST_P(DigitsDecodeTest, NormalisesAsTheSearchBoxDoes) {
    EXPECT_EQ(NormalizePattern(DecodeUtf8(GetParam().digits)).text, GetParam().normalised);
}

const DecodeCase DecodeCases[] = {
    {"plain", "ff", u"FF"},
    {"substitutes", "a1 sx-zg", u"A10AC0AF"},
    {"hello", "Hello", u"BE000"},
    {"accented_is_one_character", "\xC3\xA9", u"0"},
    {"three_byte_character",
     "\xE2\x82\xAC"
     "d",
     u"0D"},
    {"above_16_bits_is_two_characters",
     "\xF0\x9F\x98\x80"
     "1",
     u"001"},
    {"stray_byte",
     "1\xFF"
     "2",
     u"102"},
    {"lone_continuation",
     "\x80"
     "a",
     u"0A"},
    {"truncated_sequence_each_byte", "\xE2\x82", u"00"},
    {"truncated_before_ascii",
     "\xE2\x82"
     "b",
     u"00B"},
    {"overlong_slash", "\xC0\xAF", u"00"},
    {"encoded_surrogate", "\xED\xA0\x80", u"000"},
    {"above_unicode", "\xF4\x90\x80\x80", u"0000"},
};

INSTANTIATE_TEST_SUITE_P(Table, DigitsDecodeTest, ::testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
