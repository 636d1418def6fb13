/*
 * Decodes one UTF-8 sequence at a time and rejects overlong, surrogate, out-of-range and truncated
 * forms. IsValidUtf8 walks a string with that decoder. The two Append functions encode one code
 * point as UTF-8 or UTF-16, and expect only values the decoder can produce.
 */
#include "utf8.h"

namespace tamrack {

std::size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& codePoint) {
    if (bytes.empty()) {
        return 0;
    }
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // Leads 0xC0 and 0xC1 are left out, because they could only begin an overlong form of a value
    // below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop so that byteAt never reads past the view. A sequence cut short
    // returns 0.
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byteAt(i);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    // E0 80 80 decodes to 0, which is below 0x800, so it fails as overlong. ED A0 80 decodes to
    // 0xD800, a surrogate.
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8Sequence(bytes, codePoint);
        // One malformed sequence anywhere makes the whole input invalid. An empty view never
        // enters the loop and counts as valid.
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // U+00E9 gives 0xE9 >> 6 = 3, so C3, then 0xE9 & 0x3F = 0x29, so A9.
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    // U+1F600 gives above = 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200, that is
    // D83D DE00.
    const char32_t above = codePoint - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
}

} // namespace tamrack
