#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamrack {

// One value 0..15 per character of the search text, in text order.
using NibblePattern = std::vector<std::int32_t>;

struct NormalizedPattern {
    // Exactly as many characters as the search text, each one of "0".."9" or "A".."F".
    std::u16string text;
    // values[k] is the hexadecimal value of text[k].
    NibblePattern values;
};

// Turns what the user typed into the pattern to scan for. Never fails and never skips a
// character: lower case counts as upper case, the letters S Q Z / V N H / X / W R / G stand for
// their neighbouring digit letters A / B / C / E / F, and every other character becomes "0".
// Characters are 16-bit code units compared by code; only a..z are upper-cased, so the result
// never depends on the user's locale. A character outside the 16-bit range (a surrogate pair)
// counts as two characters and becomes "00".
NormalizedPattern NormalizePattern(std::u16string_view searchText);

} // namespace tamrack
