#include "match_line.h"

#include <array>
#include <bit>
#include <cstring>

namespace tamrack {

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Every byte's two digits, looked up at once instead of formatted: this runs per byte of every
// line that is printed or shown.
constexpr std::array<std::array<char, 2>, 256> makeByteDigits() {
    std::array<std::array<char, 2>, 256> table{};
    for (std::size_t b = 0; b < 256; ++b) {
        table[b] = {HexDigits[b >> 4], HexDigits[b & 0x0F]};
    }
    return table;
}
constexpr auto ByteDigits = makeByteDigits();

std::size_t offsetDigitCount(std::uint64_t byteOffset) {
    const auto bits = static_cast<std::size_t>(std::bit_width(byteOffset));
    return bits == 0 ? 1 : (bits + 3) / 4;
}

// How far past a line's end WriteMatchLines may write: the kept offset text is copied whole
// (MaxOffsetDigits chars), and a line is at least 8 chars longer than the text it copies.
constexpr std::size_t ScratchBytes = MaxOffsetDigits - 8;

} // namespace

std::size_t MatchLineLength(std::uint64_t byteOffset, std::size_t runLength) {
    return offsetDigitCount(byteOffset) + MatchLineSeparatorLength + 2 * runLength;
}

char* WriteOffsetText(char* out, std::uint64_t byteOffset) {
    const std::size_t digits = offsetDigitCount(byteOffset);
    for (std::size_t i = digits; i-- > 0;) {
        out[i] = HexDigits[byteOffset & 0x0F];
        byteOffset >>= 4;
    }
    return out + digits;
}

char* WriteMatchLine(char* out, std::uint64_t byteOffset, std::span<const std::uint8_t> run) {
    out = WriteOffsetText(out, byteOffset);
    std::memcpy(out, "-  ", MatchLineSeparatorLength);
    out += MatchLineSeparatorLength;
    for (const std::uint8_t b : run) {
        std::memcpy(out, ByteDigits[b].data(), 2);
        out += 2;
    }
    return out;
}

std::size_t MatchLinesRoom(std::size_t lineCount, std::size_t prefixLength, std::size_t runLength) {
    return lineCount *
               (prefixLength + MaxOffsetDigits + MatchLineSeparatorLength + 2 * runLength + 1) +
           ScratchBytes;
}

namespace {

// The loop of WriteMatchLines; FixedRun, when not 0, is the run length known at compile time,
// so the run's digits are copied without a loop of their own.
template <std::size_t FixedRun>
char* writeLines(char* out, std::string_view prefix, std::uint64_t windowOffset,
                 const std::uint8_t* bytes, std::span<const std::uint64_t> hits,
                 std::size_t runLength) {
    if constexpr (FixedRun != 0) {
        runLength = FixedRun;
    }
    // Hits come in ascending order, mostly close together, so the offset text above the last
    // two digits is usually that of the line before: it is kept, with room to be copied as
    // two whole words, and only the last byte's two digits are looked up per line.
    std::uint64_t keptHigh = 0; // offset >> 8 whose text is kept; 0 means none
    char highText[MaxOffsetDigits] = {};
    std::size_t highDigits = 0;
    for (const std::uint64_t hit : hits) {
        if (!prefix.empty()) {
            std::memcpy(out, prefix.data(), prefix.size());
            out += prefix.size();
        }
        const std::uint64_t offset = windowOffset + hit;
        const std::uint64_t high = offset >> 8;
        if (high == 0) {
            out = WriteOffsetText(out, offset); // no digits above the last byte's
        } else {
            if (high != keptHigh) {
                keptHigh = high;
                highDigits = static_cast<std::size_t>(WriteOffsetText(highText, high) - highText);
            }
            std::memcpy(out, highText, sizeof highText);
            out += highDigits;
            std::memcpy(out, ByteDigits[offset & 0xFF].data(), 2);
            out += 2;
        }
        // The separator and its terminating NUL, which the run's first digit overwrites.
        std::memcpy(out, "-  ", MatchLineSeparatorLength + 1);
        out += MatchLineSeparatorLength;
        const std::uint8_t* run = bytes + hit;
        for (std::size_t k = 0; k < runLength; ++k) {
            std::memcpy(out + 2 * k, ByteDigits[run[k]].data(), 2);
        }
        out += 2 * runLength;
        *out++ = '\n';
    }
    return out;
}

} // namespace

char* WriteMatchLines(char* out, std::string_view prefix, std::uint64_t windowOffset,
                      std::span<const std::uint8_t> window, std::span<const std::uint64_t> hits,
                      std::size_t runLength) {
    const std::uint8_t* const bytes = window.data();
    switch (runLength) {
    case 1:
        return writeLines<1>(out, prefix, windowOffset, bytes, hits, runLength);
    case 2:
        return writeLines<2>(out, prefix, windowOffset, bytes, hits, runLength);
    case 3:
        return writeLines<3>(out, prefix, windowOffset, bytes, hits, runLength);
    case 4:
        return writeLines<4>(out, prefix, windowOffset, bytes, hits, runLength);
    default:
        return writeLines<0>(out, prefix, windowOffset, bytes, hits, runLength);
    }
}

std::string FormatMatchLine(std::uint64_t byteOffset, std::span<const std::uint8_t> run) {
    std::string line(MatchLineLength(byteOffset, run.size()), '\0');
    WriteMatchLine(line.data(), byteOffset, run);
    return line;
}

} // namespace tamrack
