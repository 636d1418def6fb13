/*
 * Implements the surrogateescape codec between path bytes and UTF-16. Decoding walks the UTF-8
 * sequences and turns each byte that starts no valid sequence into U+DC00 plus that byte. Encoding
 * reverses this and pairs surrogates first, so a real character above U+FFFF is never taken for
 * escapes.
 */
#include "path_bytes.h"

#include "utf8.h"

namespace tamrack {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::u16string DecodePathBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t value = 0;
        const std::size_t length = DecodeUtf8Sequence(bytes, value);
        // Byte 0xE9 alone (a Latin-1 name) decodes to U+DCE9. Only that byte is used up, so the
        // next byte gets its own try.
        if (length == 0) {
            text.push_back(
                static_cast<char16_t>(EscapeBase + static_cast<unsigned char>(bytes[0])));
            bytes.remove_prefix(1);
            continue;
        }
        AppendUtf16(text, value);
        bytes.remove_prefix(length);
    }
    return text;
}

std::string EncodePathText(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            AppendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                  (char32_t{text[i + 1]} - 0xDC00));
            ++i;
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            bytes.push_back(static_cast<char>(unit - EscapeBase));
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            bytes.push_back('?');
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace tamrack
