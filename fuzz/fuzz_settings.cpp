// Feeds random bytes to the settings reader and the values it finds back through the writer.
//
// Every input is used three times:
// - as the bytes of a settings file: reading either fails or gives three values with a check
//   state of 0, 1 or 2, the same as the reading rules worked out here line by line, and the
//   file written for those values reads back the same;
// - as three values to write: the path up to the first NUL byte, the search text up to the
//   next one, and the check state from the byte after it, modulo 3. This reaches texts the
//   reader never produces (with line ends, commas, NULs, quotes and blanks at either end);
// - up to its first comma or line end, as the third line of a file, whose check state is then
//   compared with the number rules worked out here by other means.

#include "fuzz_check.h"

#include "settings/settings_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace tamrack;

namespace {

// A text that the written file gives back unchanged: not beginning or ending with a space or a
// tab, not beginning with a double quote, and holding no comma, CR or LF.
bool roundTrips(std::string_view text) {
    if (text.find_first_of(",\r\n") != std::string_view::npos) {
        return false;
    }
    if (text.empty()) {
        return true;
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return text.front() != '"' && !blank(text.front()) && !blank(text.back());
}

// The check state that a third value gives by the number rules, or nothing when it gives an
// integer other than 0, 1 or 2. Compares the fraction with one half as digit text instead of
// counting, so it shares no arithmetic with the reader.
std::optional<int> referenceState(std::string_view text) {
    std::string number; // blanks removed
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            number.push_back(c);
        }
    }
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t at = 0;
    bool negative = false;
    if (at < number.size() && (number[at] == '+' || number[at] == '-')) {
        negative = number[at] == '-';
        ++at;
    }
    std::string integerDigits;
    while (at < number.size() && isDigit(number[at])) {
        integerDigits.push_back(number[at++]);
    }
    std::string fractionDigits;
    if (at < number.size() && number[at] == '.') {
        ++at;
        while (at < number.size() && isDigit(number[at])) {
            fractionDigits.push_back(number[at++]);
        }
    }
    integerDigits.erase(0, integerDigits.find_first_not_of('0'));
    if (integerDigits.size() > 1) {
        return std::nullopt; // 10 or more rounds to 10 or more
    }
    const int whole = integerDigits.empty() ? 0 : integerDigits[0] - '0';
    fractionDigits.erase(fractionDigits.find_last_not_of('0') + 1);
    // Without trailing zeros, digit texts compare as the fractions they spell.
    const int versusHalf = fractionDigits < "5" ? -1 : fractionDigits == "5" ? 0 : 1;
    const int rounded = whole + (versusHalf > 0 || (versusHalf == 0 && whole % 2 == 1) ? 1 : 0);
    if (rounded == 0) {
        return 0;
    }
    if (negative || rounded > 2) {
        return std::nullopt;
    }
    return rounded;
}

// The reading rules, worked out over whole lines: the values of a line are cut at its commas,
// and a line end is whichever of CR LF, CR or LF comes first. A quoted value is cut out first, up
// to its closing quote wherever that is; what follows it on its line is then dropped as far as
// the line's next comma.
std::optional<SettingsValues> referenceParse(std::string_view file) {
    std::string values[3];
    for (std::string& value : values) {
        file.remove_prefix(std::min(file.find_first_not_of(" \t"), file.size()));
        if (file.empty()) {
            return std::nullopt;
        }
        const bool quoted = file.front() == '"';
        if (quoted) {
            const std::size_t close = file.find('"', 1);
            if (close == std::string_view::npos) {
                value = std::string(file.substr(1));
                file = {};
                continue;
            }
            value = std::string(file.substr(1, close - 1));
            file.remove_prefix(close + 1);
        }
        const std::size_t lineLength = std::min(file.find_first_of("\r\n"), file.size());
        std::size_t lineEndLength = 0;
        if (lineLength < file.size()) {
            lineEndLength = file.substr(lineLength, 2) == "\r\n" ? 2 : 1;
        }
        const std::string_view line = file.substr(0, lineLength);
        const std::size_t comma = line.find(',');
        if (!quoted) {
            value = std::string(line.substr(0, comma));
            value.erase(value.find_last_not_of(" \t") + 1); // never empties a non-empty one
        }
        file.remove_prefix(comma != std::string_view::npos ? comma + 1
                                                           : lineLength + lineEndLength);
    }
    const auto state = referenceState(values[2]);
    if (!state) {
        return std::nullopt;
    }
    return SettingsValues{values[0], values[1], *state};
}

void checkParsed(const std::optional<SettingsValues>& values) {
    if (values) {
        FUZZ_CHECK(values->checkState >= 0 && values->checkState <= 2);
    }
}

// What the writer makes of `values` and how it reads back; `tail` is appended to the written
// file, since nothing after the third line end may change what is read.
void checkWritten(const SettingsValues& values, std::string_view tail) {
    FUZZ_CHECK(values.checkState >= 0 && values.checkState <= 2);
    const std::string file = FormatSettings(values);
    const std::string expectedFile = values.path + "\r\n" + values.search + "\r\n" +
                                     static_cast<char>('0' + values.checkState) + "\r\n";
    FUZZ_CHECK(file == expectedFile);

    const auto reread = ParseSettings(file);
    checkParsed(reread);
    if (roundTrips(values.path) && roundTrips(values.search)) {
        FUZZ_CHECK(reread.has_value() && *reread == values);
        const auto rereadWithTail = ParseSettings(file + std::string(tail));
        FUZZ_CHECK(rereadWithTail.has_value() && *rereadWithTail == values);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto parsed = ParseSettings(bytes);
    checkParsed(parsed);
    FUZZ_CHECK(parsed == referenceParse(bytes));
    if (parsed) {
        checkWritten(*parsed, bytes);
    }

    const std::size_t pathEnd = std::min(bytes.find('\0'), bytes.size());
    const std::size_t searchBegin = std::min(pathEnd + 1, bytes.size());
    const std::size_t searchEnd = std::min(bytes.find('\0', searchBegin), bytes.size());
    const std::size_t stateAt = searchEnd + 1;
    SettingsValues written;
    written.path = std::string(bytes.substr(0, pathEnd));
    written.search = std::string(bytes.substr(searchBegin, searchEnd - searchBegin));
    written.checkState = stateAt < size ? data[stateAt] % 3 : 0;
    checkWritten(written, bytes.substr(std::min(stateAt + 1, bytes.size())));

    const std::string_view stateText = bytes.substr(0, bytes.find_first_of(",\r\n"));
    const std::size_t firstNonBlank = stateText.find_first_not_of(" \t");
    if (firstNonBlank == std::string_view::npos || stateText[firstNonBlank] != '"') {
        const auto read = ParseSettings("path\r\nsearch\r\n" + std::string(stateText) + "\r\n");
        const auto expected = referenceState(stateText);
        FUZZ_CHECK(read.has_value() == expected.has_value());
        FUZZ_CHECK(!read || read->checkState == *expected);
    }
    return 0;
}
