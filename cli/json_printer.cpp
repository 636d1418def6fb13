/*
 * Writes the JSON Lines events of a search: a begin per file, one match object per hit with its
 * file offset and its bytes as uppercase hex, an end with the file's tally, and a summary of the
 * run. A file name becomes {"text":...} with control characters escaped when it is valid UTF-8, or
 * base64 under "bytes" when not. JsonPrinter builds the path object and a match's opening text
 * once, so each hit adds only its offset and bytes.
 */
#include "json_printer.h"

#include "shared/utf8.h"

#include <charconv>

namespace tamrack::cli {

namespace {

constexpr const char* HexDigits = "0123456789ABCDEF";

void appendQuoted(std::string& into, std::string_view text) {
    into += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            into += "\\\"";
            break;
        case '\\':
            into += "\\\\";
            break;
        case '\n':
            into += "\\n";
            break;
        case '\r':
            into += "\\r";
            break;
        case '\t':
            into += "\\t";
            break;
        default:
            if (byte < 0x20) {
                into += "\\u00";
                into += HexDigits[byte >> 4];
                into += HexDigits[byte & 0xF];
            } else {
                into += c;
            }
        }
    }
    into += '"';
}

std::string number(std::uint64_t value) {
    return std::to_string(value);
}

} // namespace

std::string Base64(std::string_view bytes) {
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Every group of three bytes, a shorter last one included, becomes four characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        // Of the four characters, count + 1 carry bits and the rest are "=": for "M", count is 1
        // and group is 0x4D0000, giving T, Q, "=", "=", so "TQ==".
        for (std::size_t k = 0; k < 4; ++k) {
            text += k <= count ? Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
        }
    }
    return text;
}

std::string JsonPath(std::string_view name) {
    std::string path;
    if (IsValidUtf8(name)) {
        path = "{\"text\":";
        appendQuoted(path, name);
    } else {
        path = "{\"bytes\":\"" + Base64(name) + "\"";
    }
    return path + "}";
}

JsonPrinter::JsonPrinter(OutputBuffer& out, std::string path, const FileTally& tally)
    : m_out(out), m_path(std::move(path)),
      m_head("{\"type\":\"match\",\"data\":{\"path\":" + m_path + ",\"offset\":"), m_tally(tally) {}

void JsonPrinter::begin() {
    m_out.append("{\"type\":\"begin\",\"data\":{\"path\":" + m_path + "}}\n");
}

void JsonPrinter::report(const HitBatch& batch) {
    constexpr std::size_t Tail = sizeof(",\"bytes\":\"\"}}\n");
    for (std::size_t i = 0; i < batch.hits.size(); ++i) {
        // Room for the head, at most 20 digits of a 64-bit offset, two hex digits per run byte and
        // the tail; Tail's sizeof counts both closing literals and the terminating NUL, so the
        // bytes written never exceed the reservation.
        char* out = m_out.reserve(m_head.size() + 20 + 2 * batch.runLength + Tail);
        out = std::copy(m_head.begin(), m_head.end(), out);
        out = std::to_chars(out, out + 20, batch.fileOffset(i)).ptr;
        for (const char c : std::string_view(",\"bytes\":\"")) {
            *out++ = c;
        }
        for (const std::uint8_t byte : batch.run(i)) {
            *out++ = HexDigits[byte >> 4];
            *out++ = HexDigits[byte & 0xF];
        }
        for (const char c : std::string_view("\"}}\n")) {
            *out++ = c;
        }
        m_out.commit(out);
    }
}

void JsonPrinter::finish(bool /*failed*/) {
    // The tally is read when the end is printed, so after a failure it shows how far the file got.
    m_out.append("{\"type\":\"end\",\"data\":{\"path\":" + m_path + ",\"hits\":" +
                 number(m_tally.hits) + ",\"bytes_searched\":" + number(m_tally.bytes) + "}}\n");
}

void WriteJsonSummary(OutputBuffer& out, const JsonTotals& totals) {
    // "files" is the searched and failed counts added, so the two always sum to it.
    out.append("{\"type\":\"summary\",\"data\":{\"files\":" +
               number(totals.filesSearched + totals.filesFailed) + ",\"files_searched\":" +
               number(totals.filesSearched) + ",\"files_failed\":" + number(totals.filesFailed) +
               ",\"files_with_hits\":" + number(totals.filesWithHits) +
               ",\"hits\":" + number(totals.hits) +
               ",\"bytes_searched\":" + number(totals.bytesSearched) + "}}\n");
}

} // namespace tamrack::cli
