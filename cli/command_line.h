#pragma once

#include "search/chunked_scan.h"
#include "search/nibble_scan.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tamrack::cli {

// The largest chunk --chunk-size accepts; the buffer holds one chunk plus L-1 carried bytes.
inline constexpr std::size_t MaxChunkSize = std::size_t{1} << 30;

enum class CommandAction { Scan, Help, Version, UsageError };

struct CommandLine {
    CommandAction action = CommandAction::Scan;
    // For UsageError: what was wrong, without the program's name.
    std::string error;

    BitChoice bits = BitChoice::Low;
    bool countOnly = false;
    std::size_t chunkSize = DefaultChunkSize;
    // The DIGITS argument as given: bytes, meant as UTF-8. May be empty; the caller refuses
    // that with the window's own message.
    std::string digits;
    // At least one; "-" stands for standard input.
    std::vector<std::string> files;
};

// Reads the arguments after the program's name. Options come first (as POSIX utilities take
// them); the first argument that is not an option, or the one after "--", is DIGITS and every
// later one is a FILE, even when it starts with "-". "--help" and "--version" win as soon as
// they are met.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// UTF-8 to UTF-16 code units, as the search box would hold the text. Every byte that does not
// belong to a well-formed sequence becomes one U+FFFD, so it counts as one character (the
// digit 0) instead of swallowing its neighbours; a character above U+FFFF becomes a surrogate
// pair, i.e. two characters.
std::u16string DecodeUtf8(std::string_view bytes);

} // namespace tamrack::cli
