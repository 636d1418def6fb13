/*
 * Maps each code unit of the search text to one hexadecimal digit character and its value 0..15,
 * so the scan gets exactly one pattern element per character typed.
 */
#include "nibble_pattern.h"

namespace tamrack {

namespace {

char16_t normalizeChar(char16_t c) {
    // Upper-casing comes first so the keyboard substitutes below match lower case too: 's' becomes
    // 'S', then 'A'.
    if (c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (c >= u'0' && c <= u'9') {
        return c;
    }
    if (c >= u'A' && c <= u'F') {
        return c;
    }
    // Each substitute is a neighbour of its digit letter on a US keyboard.
    switch (c) {
    case u'S':
    case u'Q':
    case u'Z':
        return u'A';
    case u'V':
    case u'N':
    case u'H':
        return u'B';
    case u'X':
        return u'C';
    case u'W':
    case u'R':
        return u'E';
    case u'G':
        return u'F';
    default:
        return u'0';
    }
}

std::int32_t hexValue(char16_t digit) {
    // Receives only '0'..'9' or 'A'..'F' from normalizeChar: 'C' gives 'C' - 'A' + 10 = 12.
    return digit <= u'9' ? digit - u'0' : digit - u'A' + 10;
}

} // namespace

NormalizedPattern NormalizePattern(std::u16string_view searchText) {
    NormalizedPattern result;
    result.text.reserve(searchText.size());
    result.values.reserve(searchText.size());
    for (char16_t c : searchText) {
        const char16_t digit = normalizeChar(c);
        result.text.push_back(digit);
        result.values.push_back(hexValue(digit));
    }
    return result;
}

} // namespace tamrack
