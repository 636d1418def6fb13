#pragma once

// UTF-8, read and written in one place for the whole program: the command line's digits and
// names, and the path codec (shared/path_bytes.h). Written here because the callers need to know
// where each malformed byte is (the codec keeps it, the command line counts it as one
// character), which std::codecvt (deprecated) does not report, and this library links no Qt.

#include <cstddef>
#include <string>
#include <string_view>

namespace tamrack {

// The length (1 to 4) of the well-formed UTF-8 sequence at the start of `bytes`, with its code
// point in `codePoint`; 0 when `bytes` is empty or does not start with one. Overlong forms,
// surrogates (U+D800 to U+DFFF) and values above U+10FFFF are not well-formed, and a sequence
// cut short by the end of `bytes` is not either.
std::size_t DecodeUtf8Sequence(std::string_view bytes, char32_t& codePoint);

// True when all of `bytes` is well-formed UTF-8 (see DecodeUtf8Sequence).
bool IsValidUtf8(std::string_view bytes);

// Appends the code point (at most U+10FFFF, no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// Appends the code point as UTF-16: one unit, or a surrogate pair above U+FFFF.
void AppendUtf16(std::u16string& out, char32_t codePoint);

} // namespace tamrack
