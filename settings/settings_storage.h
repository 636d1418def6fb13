#pragma once

// The file-system side of the settings file, in bytes and native path bytes: a bounded read
// that never blocks and an all-or-nothing replace. One implementation per platform, chosen by
// CMake: the platform's own calls, and on POSIX QSaveFile for the replace.

#include "shared/failure.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamrack {

// Which files ReadSmallRegularFile reads: any file up to `anyContent` bytes; a longer one, up to
// `most` bytes, only when its last `tailLength` bytes, looked at before anything else is read,
// pass `tailAccepted`. So a huge file that cannot be one of ours is turned away unread, while a
// long one of our own still reads back.
struct RegularFileLimits {
    std::uint64_t anyContent = 0;
    std::uint64_t most = 0;
    std::size_t tailLength = 0;
    bool (*tailAccepted)(std::string_view tail) = nullptr;
};

// The whole content of the regular file `path`, or nothing when it cannot be opened, is not a
// regular file (folder, FIFO, device, socket), is longer than `limits` let through or fails to
// read. Returns at once for a FIFO without a writer, a symlink loop or a huge file: it never
// reads more than the limit that applies + 1 bytes, into a buffer of the file's own length.
std::optional<std::string> ReadSmallRegularFile(const std::string& path,
                                                const RegularFileLimits& limits);

// Replaces the file `path` with exactly `bytes`: they go to a new file in the same folder (through
// QSaveFile; on Windows replaced by ReplaceFileW), reach the disk, and only then take the old
// file's name. On any failure (and after a
// crash or kill at any point) the old file is left as it was, and the failure is returned. Where a
// new file cannot take the old one's place (a folder that takes no new file, a file with more than
// one name, or whose owner and group a new file could not carry), the file is written in place
// instead: truncated, written and flushed. A symlink to a regular file is followed, so that file
// is written; a dangling link, or one to a device, FIFO or socket, is replaced itself and what it
// points at is never touched; a name that is or leads to a folder is a failure. An existing file
// keeps its owner, group, mode and links; an existing file that we may not write is a failure
// (Permission denied), not silently replaced.
//
// On Windows the same holds with the system's terms: a file with a second name or a symbolic
// link is written through, a file with the read-only attribute is refused (Permission denied),
// and the replaced file keeps its attributes and security.
std::optional<Failure> ReplaceFileWhole(const std::string& path, std::string_view bytes);

#ifdef _WIN32
// The text of `bytes` in the system's ANSI code page, the one that older programs wrote their
// files in; nothing where the system's locale has none (a locale of Unicode alone). GetACP would
// answer UTF-8 instead, to a program that declares UTF-8 in its manifest as this one does.
std::optional<std::u16string> DecodeAnsiCodePage(std::string_view bytes);
#endif

} // namespace tamrack
