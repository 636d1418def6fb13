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
// The most bytes of context before or after a run: the bytes before a run are kept in memory
// until its hits are known, so this bounds that memory.
inline constexpr std::size_t MaxContext = std::size_t{1} << 20;
// The most files searched at once.
inline constexpr std::size_t MaxJobs = 256;

enum class CommandAction { Scan, Help, Version, UsageError };

// What is printed for each file.
enum class OutputMode {
    Lines,             // the match lines (with hexdump context when asked for)
    Count,             // --count
    FilesWithMatches,  // -l
    FilesWithoutMatch, // --files-without-match
    Json,              // --json
};

enum class ColorChoice { Auto, Always, Never };

struct CommandLine {
    CommandAction action = CommandAction::Scan;
    // For UsageError: what was wrong, without the program's name.
    std::string error;

    BitChoice bits = BitChoice::Low;
    OutputMode mode = OutputMode::Lines;
    bool recursive = false;
    bool followLinks = false;
    // 0: as many as the machine has processors.
    std::size_t jobs = 0;
    // A NUL instead of the ":" or line end after a file's name.
    bool nullAfterName = false;
    // -C, -A or -B was given (even as 0): hexdump rows follow the match lines.
    bool showContext = false;
    std::size_t contextBefore = 0;
    std::size_t contextAfter = 0;
    ColorChoice color = ColorChoice::Auto;
    bool progress = true;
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
// they are met. Short options may be bundled ("-rl"); a short option's number may follow it
// directly ("-C4", "-j4") or come as the next argument, a long option's after "=" or as the next
// argument.
CommandLine ParseCommandLine(std::span<const std::string> arguments);

// UTF-8 to UTF-16 code units, as the search box would hold the text. Every byte that does not
// belong to a well-formed sequence becomes one U+FFFD, so it counts as one character (the
// digit 0) instead of swallowing its neighbours; a character above U+FFFF becomes a surrogate
// pair, i.e. two characters.
std::u16string DecodeUtf8(std::string_view bytes);

} // namespace tamrack::cli
