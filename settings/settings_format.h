#pragma once

// The bytes of the settings file, apart from any file or code page: three values, read by the
// field and number rules below, written as three lines each ended by CR LF. Standard library
// only, so the rules are tested and fuzzed without a window.
//
// Reading, one value after another:
// - Spaces and tabs in front of a value are skipped. When nothing is left after them, the file
//   has too few values and reading fails.
// - A value that begins with a double quote runs up to the next double quote, across line ends;
//   commas and line ends between the quotes belong to it. Whatever follows the closing quote, up
//   to and including the next comma or line end, is dropped. A quote that is never closed runs
//   to the end of the file.
// - Any other value runs up to the next comma, line end or the end of the file; the comma or
//   line end is consumed, and spaces and tabs at the value's end are dropped (they are dropped
//   in front too, so both ends behave alike). Tabs and spaces inside a value stay.
// - A line end is CR LF, a CR alone or an LF alone, so a file edited on any system reads the
//   same. A last value without a line end ends at the end of the file and counts in full.
// - A comma or line end met at once gives an empty value: an empty line is one empty value.
// - Whatever follows the third value is never looked at.
//
// The third value becomes the check box state by the number rules:
// - Its leading number is taken: spaces and tabs anywhere in it are ignored, then an optional
//   "+" or "-", decimal digits, and optionally "." and more digits; the first character that
//   does not fit ends it ("1F" is 1). No number at all, the empty text included, gives 0.
//   There are no exponents and no radix prefixes: "2E3" is 2, "&H2" and "0x2" are 0.
// - The number is rounded exactly on its decimal digits (not through a binary float) to the
//   nearest integer, halves to the even one: 0.5 gives 0, 1.5 and 2.5 give 2, -0.5 gives 0.
// - Only 0, 1 and 2 are accepted; any other integer makes the whole reading fail.
//
// A text written by FormatSettings reads back as it was unless it begins or ends with a space
// or a tab, begins with a double quote, or contains a comma, CR or LF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tamrack {

// The three values as bytes in the system's 8-bit code page.
struct SettingsValues {
    std::string path;
    std::string search;
    int checkState = 0; // 0 unchecked, 1 checked, 2 grayed

    friend bool operator==(const SettingsValues&, const SettingsValues&) = default;
};

// The three values of a settings file's bytes, or nothing when the file holds fewer than three
// values or the third gives no state 0, 1 or 2. Looks at no more of `fileBytes` than the three
// values take; linear in that length.
std::optional<SettingsValues> ParseSettings(std::string_view fileBytes);

// The file's bytes: the path, the search text and the check state in decimal, each followed by
// CR LF, with nothing added, quoted or trimmed.
std::string FormatSettings(const SettingsValues& values);

// How every file FormatSettings makes ends: the search text's line end, the check state's one
// digit and its line end. True when `tail`, the last FormattedTailLength bytes of a file, ends so.
constexpr std::size_t FormattedTailLength = 5;
bool EndsAsFormatted(std::string_view tail);

} // namespace tamrack
