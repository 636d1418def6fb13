#include "command_line.h"

#include <charconv>

namespace tamrack::cli {

namespace {

constexpr std::string_view ChunkSizeOption = "--chunk-size=";

bool parseChunkSize(std::string_view text, std::size_t& chunkSize) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 ||
        value > MaxChunkSize) {
        return false;
    }
    chunkSize = value;
    return true;
}

CommandLine usageError(std::string message) {
    CommandLine result;
    result.action = CommandAction::UsageError;
    result.error = std::move(message);
    return result;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes` and its code point, or
// 0 when the first byte does not start one. Overlong forms, surrogates and values above
// U+10FFFF are not well-formed.
std::size_t decodeOne(std::string_view bytes, char32_t& codePoint) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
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
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    codePoint = value;
    return length;
}

} // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
    CommandLine result;
    bool high = false;
    bool whole = false;
    std::size_t next = 0;
    for (; next < arguments.size(); ++next) {
        const std::string& argument = arguments[next];
        if (argument == "--") {
            ++next;
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            break; // DIGITS; a lone "-" is not an option either
        }
        if (argument == "--help") {
            result.action = CommandAction::Help;
            return result;
        }
        if (argument == "--version") {
            result.action = CommandAction::Version;
            return result;
        }
        if (argument == "--high") {
            high = true;
        } else if (argument == "--whole") {
            whole = true;
        } else if (argument == "--count") {
            result.countOnly = true;
        } else if (argument.starts_with(ChunkSizeOption)) {
            if (!parseChunkSize(std::string_view(argument).substr(ChunkSizeOption.size()),
                                result.chunkSize)) {
                return usageError("invalid chunk size in '" + argument + "'");
            }
        } else {
            return usageError("unknown option '" + argument + "'");
        }
    }
    if (high && whole) {
        return usageError("--high and --whole cannot be used together");
    }
    result.bits = high ? BitChoice::High : whole ? BitChoice::Whole : BitChoice::Low;
    if (next == arguments.size()) {
        return usageError("missing DIGITS");
    }
    result.digits = arguments[next++];
    if (next == arguments.size()) {
        return usageError("missing FILE");
    }
    result.files.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    return result;
}

std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t codePoint = 0;
        std::size_t length = decodeOne(bytes, codePoint);
        if (length == 0) {
            codePoint = 0xFFFD;
            length = 1;
        }
        if (codePoint > 0xFFFF) {
            const char32_t above = codePoint - 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (above >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (above & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(codePoint));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

} // namespace tamrack::cli
