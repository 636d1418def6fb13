#pragma once

// File names are bytes on POSIX, and nothing makes them UTF-8: old archives carry Shift-JIS or
// Latin-1 names. Text in the windows is UTF-16. Every path that crosses between the two goes
// through these functions, so that a name keeps its bytes from the file system through the
// lists, the path box and the settings file back to the open.
//
// On Windows the same codec serves: there the bytes are UTF-8 inside the program and become
// UTF-16 only at the system's calls (shared/native_path.h), so every name the system gives
// decodes as plain UTF-8 and no escape ever comes from it.
//
// The scheme is the one known as "surrogateescape": valid UTF-8 decodes as usual, and each byte
// that is not part of a valid UTF-8 sequence decodes to the lone surrogate U+DC00 + byte
// (U+DC80 to U+DCFF), which encodes back to that byte. UTF-8 cannot hold a lone surrogate, so
// no valid name decodes to one and every byte string round-trips exactly.

#include <string>
#include <string_view>

namespace tamrack {

// The UTF-16 text of the bytes `bytes`. Never fails.
std::u16string DecodePathBytes(std::string_view bytes);

// The bytes that `text` stands for: the inverse of DecodePathBytes. A lone surrogate outside
// U+DC80 to U+DCFF stands for no byte and no character, and is written as "?".
std::string EncodePathText(std::u16string_view text);

#ifndef _WIN32
// The folder that holds the file a symbolic link points at, as bytes, read from the link itself
// and never decoded: for "/proc/self/exe" the folder of the running executable, with its links
// resolved. Empty when the link cannot be read.
std::string FolderOfLinkTarget(const std::string& link);
#endif

// The folder of the running executable, as bytes: on POSIX read from /proc/self/exe (see
// FolderOfLinkTarget), on Windows the UTF-8 of the module's own file name with its last
// backslash and name taken off ("C:\" for a program at a drive's root). Empty when the system
// cannot say.
std::string ExecutableFolderBytes();

} // namespace tamrack
