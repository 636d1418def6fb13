/*
 * Checks ParseCommandLine and the decoding of the digits argument against two tables of cases.
 * Each parse row is reduced to one line by describe, so a row compares a single string and a
 * failure shows the whole parse. Each decode row runs DecodeUtf8 and then NormalizePattern and
 * compares the normalised text. Both tables are instantiated with their row names as test names,
 * and PrintTo prints only those names.
 */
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
    // Help, version and usage errors return before any scan field is read, so their rows name
    // nothing else; an error row carries the parser's message unchanged.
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
    // The enum's integer value indexes this array directly, so the entries must stay in the
    // enumerators' order. Index 0 is empty, so the default mode adds nothing; for example, -l
    // selects " list".
    static const char* const Modes[] = {"", " count", " list", " unlisted", " json"};
    // As with Modes, the first entry prints nothing, which is why the row "--color" alone shows no
    // colour field.
    static const char* const Colors[] = {"", " color=always", " color=never"};
    // Only fields that differ from their defaults are added, so a row lists just what its
    // arguments changed. For example, {"-rj3", "5", "a"} gives "scan bits=0 recursive jobs=3
    // digits=[5] files=[a]". Context prints before,after, so -A 1 with --before-context=2 gives
    // context=2,1. Progress appears only when turned off. Digits and files are always present.
    std::string text =
        "scan bits=" + std::to_string(static_cast<int>(command.bits)) +
        Modes[static_cast<int>(command.mode)] + (command.recursive ? " recursive" : "") +
        (command.followLinks ? " follow" : "") +
        (command.jobs != 0 ? " jobs=" + std::to_string(command.jobs) : "") +
        (command.nullAfterName ? " null" : "") +
        (command.showContext ? " context=" + std::to_string(command.contextBefore) + "," +
                                   std::to_string(command.contextAfter)
                             : "") +
        Colors[static_cast<int>(command.color)] + (command.progress ? "" : " no-progress") +
        (command.chunkSize != DefaultChunkSize ? " chunk=" + std::to_string(command.chunkSize)
                                               : "") +
        " digits=[" + command.digits + "] files=";
    // Each file is bracketed with no separator, so "[a][-][b]" keeps the order and an empty name
    // would still show as "[]".
    for (const auto& file : command.files) {
        text += "[" + file + "]";
    }
    return text;
}

// One parse row. Its name becomes the test's name, its arguments are passed without the program's
// own name, and its parsed text is the line describe must produce.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* parsed;
};

// GoogleTest uses this to print a row when a case fails; printing only the name keeps the argument
// vector out of the message.
void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << c.name;
}

class ParseCommandLineTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, ReadsTheArguments) {
    EXPECT_EQ(describe(ParseCommandLine(GetParam().arguments)), GetParam().parsed);
}

// Besides single options, the rows pin down the rules of order. Options end at the digits or at
// "--", and everything after them is a file. A lone "-" counts as digits. --help wins over later
// unknown options, but the with/without-match conflict is reported before it. Missing DIGITS and
// missing FILE are reported only when nothing else is wrong.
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
    {"recursive_follow_bundled",
     {"-rL", "5", "d"},
     "scan bits=0 recursive follow digits=[5] files=[d]"},
    {"long_recursive_follow",
     {"--recursive", "--follow", "5", "d"},
     "scan bits=0 recursive follow digits=[5] files=[d]"},
    {"jobs_separate", {"-j", "4", "5", "a"}, "scan bits=0 jobs=4 digits=[5] files=[a]"},
    {"jobs_attached_in_bundle",
     {"-rj3", "5", "a"},
     "scan bits=0 recursive jobs=3 digits=[5] files=[a]"},
    {"jobs_long_equals", {"--jobs=2", "5", "a"}, "scan bits=0 jobs=2 digits=[5] files=[a]"},
    {"jobs_long_separate", {"--jobs", "2", "5", "a"}, "scan bits=0 jobs=2 digits=[5] files=[a]"},
    {"jobs_zero", {"-j", "0", "5", "a"}, "error: invalid number in '-j 0'"},
    {"jobs_missing_number", {"-j"}, "error: option '-j' needs a number"},
    {"jobs_text", {"--jobs=all", "5", "a"}, "error: invalid number in '--jobs all'"},
    {"files_with_matches_null", {"-l0", "5", "a"}, "scan bits=0 list null digits=[5] files=[a]"},
    {"files_with_matches_long",
     {"--files-with-matches", "--null", "5", "a"},
     "scan bits=0 list null digits=[5] files=[a]"},
    {"files_without_match",
     {"--files-without-match", "5", "a"},
     "scan bits=0 unlisted digits=[5] files=[a]"},
    {"with_and_without",
     {"-l", "--files-without-match", "5", "a"},
     "error: --files-with-matches and --files-without-match cannot be used together"},
    {"count_and_list",
     {"--count", "-l", "5", "a"},
     "error: only one of --count, --json, --files-with-matches and --files-without-match can be "
     "used"},
    {"json", {"--json", "5", "a"}, "scan bits=0 json digits=[5] files=[a]"},
    {"json_and_context",
     {"--json", "-C", "2", "5", "a"},
     "error: --json cannot be used with context (-C, -A, -B)"},
    {"count_and_after_context",
     {"--count", "-A", "3", "5", "a"},
     "error: --count cannot be used with context (-C, -A, -B)"},
    {"list_and_context",
     {"-l", "-C", "3", "5", "a"},
     "error: --files-with-matches cannot be used with context (-C, -A, -B)"},
    {"unlisted_and_before_context",
     {"-B0", "--files-without-match", "5", "a"},
     "error: --files-without-match cannot be used with context (-C, -A, -B)"},
    {"context_both_sides", {"-C", "4", "5", "a"}, "scan bits=0 context=4,4 digits=[5] files=[a]"},
    {"context_attached", {"-C16", "5", "a"}, "scan bits=0 context=16,16 digits=[5] files=[a]"},
    {"context_zero_still_shows_rows",
     {"-C0", "5", "a"},
     "scan bits=0 context=0,0 digits=[5] files=[a]"},
    {"after_then_before",
     {"-A", "1", "--before-context=2", "5", "a"},
     "scan bits=0 context=2,1 digits=[5] files=[a]"},
    {"context_then_after_overrides",
     {"--context", "3", "-A9", "5", "a"},
     "scan bits=0 context=3,9 digits=[5] files=[a]"},
    {"context_too_large", {"-C", "1048577", "5", "a"}, "error: invalid number in '-C 1048577'"},
    {"context_negative", {"-B", "-1", "5", "a"}, "error: invalid number in '-B -1'"},
    {"color_always", {"--color=always", "5", "a"}, "scan bits=0 color=always digits=[5] files=[a]"},
    {"colour_never", {"--colour=never", "5", "a"}, "scan bits=0 color=never digits=[5] files=[a]"},
    {"color_alone_is_auto", {"--color", "5", "a"}, "scan bits=0 digits=[5] files=[a]"},
    {"color_wrong",
     {"--color=sometimes", "5", "a"},
     "error: invalid value in '--color=sometimes' (auto, always or never)"},
    {"no_progress", {"--no-progress", "5", "a"}, "scan bits=0 no-progress digits=[5] files=[a]"},
    {"flag_with_value",
     {"--recursive=yes", "5", "a"},
     "error: option '--recursive' takes no value"},
    {"unknown_letter_in_bundle", {"-rx", "5", "a"}, "error: unknown option '-x' in '-rx'"},
    {"options_after_digits_are_files", {"5", "-r", "-l"}, "scan bits=0 digits=[5] files=[-r][-l]"},
    // Where the table's kinds of value differ from one another.
    {"colour_wrong_names_the_spelling_given",
     {"--colour=grey", "5", "a"},
     "error: invalid value in '--colour=grey' (auto, always or never)"},
    {"help_with_value_is_unknown", {"--help=1", "5", "a"}, "error: unknown option '--help=1'"},
    {"chunk_size_needs_equals", {"--chunk-size", "5", "a"}, "error: unknown option '--chunk-size'"},
    {"list_sides_refused_before_help",
     {"-l", "--files-without-match", "--help"},
     "error: --files-with-matches and --files-without-match cannot be used together"},
    {"nothing", {}, "error: missing DIGITS"},
    {"only_options", {"--count", "--"}, "error: missing DIGITS"},
    {"no_file", {"345"}, "error: missing FILE"},
};

// The lambda makes each row's name its test name, so names must stay unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParseCommandLineTest, ::testing::ValuesIn(ParseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One decode row: digits holds the raw bytes as typed, and normalised is the UTF-16 text the
// pattern must end up with.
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
    // Decoding decides how many characters each byte sequence becomes, and normalising then works
    // on those characters. A four-byte sequence followed by "1" gives "001": two UTF-16 units,
    // then the digit.
    EXPECT_EQ(NormalizePattern(DecodeUtf8(GetParam().digits)).text, GetParam().normalised);
}

// Each malformed byte becomes a character of its own: the stray, lone continuation, truncated,
// overlong, surrogate and above-range rows show one "0" per byte. A valid sequence becomes one
// character per UTF-16 unit.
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

// Named like the parse table, so these names are also test names and must be unique.
INSTANTIATE_TEST_SUITE_P(Table, DigitsDecodeTest, ::testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
