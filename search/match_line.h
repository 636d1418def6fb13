#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tamrack {

// The longest offset text: 16 hexadecimal digits for a 64-bit offset.
inline constexpr std::size_t MaxOffsetDigits = 16;
inline constexpr std::size_t MatchLineSeparatorLength = 3; // "-  "

// Length of the match line for a hit at `byteOffset` with a run of `runLength` bytes:
// the offset text, plus 3, plus 2 per byte.
std::size_t MatchLineLength(std::uint64_t byteOffset, std::size_t runLength);

// Writes the match line of a hit into `out`, which must have room for MatchLineLength() chars,
// and returns the end of what was written. No terminating NUL. This is the form to use where
// millions of lines are written; FormatMatchLine is the convenient one.
char* WriteMatchLine(char* out, std::uint64_t byteOffset, std::span<const std::uint8_t> run);

// Writes just the offset text (upper-case hexadecimal, no leading zeros; 0 gives "0").
char* WriteOffsetText(char* out, std::uint64_t byteOffset);

// Room WriteMatchLines needs for `lineCount` lines of runs of `runLength` bytes, each after a
// prefix of `prefixLength` chars: the longest such lines, and a few bytes beyond them that it
// may overwrite with scratch while it writes whole words.
std::size_t MatchLinesRoom(std::size_t lineCount, std::size_t prefixLength, std::size_t runLength);

// Writes one line per hit, in order: `prefix`, the match line of the hit at `windowOffset` +
// hits[i], whose run is window[hits[i], hits[i] + runLength), and a line feed. `out` must have
// room for MatchLinesRoom(hits.size(), prefix.size(), runLength) chars; returns the end of what
// was written. The same text as WriteMatchLine and '\n' line by line, at a fraction of the cost
// per line where tens of millions are printed.
char* WriteMatchLines(char* out, std::string_view prefix, std::uint64_t windowOffset,
                      std::span<const std::uint8_t> window, std::span<const std::uint64_t> hits,
                      std::size_t runLength);

// The match line of a hit: offset in hexadecimal without leading zeros, "-  ", then each byte of
// the run as two upper-case hexadecimal digits. For offset 0x1F0 and bytes 13 24 35:
// "1F0-  132435".
std::string FormatMatchLine(std::uint64_t byteOffset, std::span<const std::uint8_t> run);

} // namespace tamrack
