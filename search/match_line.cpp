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

std::string FormatMatchLine(std::uint64_t byteOffset, std::span<const std::uint8_t> run) {
    std::string line(MatchLineLength(byteOffset, run.size()), '\0');
    WriteMatchLine(line.data(), byteOffset, run);
    return line;
}

} // namespace tamrack
