#pragma once

// Paths cross the program as UTF-8 std::string on every system; on Windows they become UTF-16
// only at the system's calls. POSIX needs nothing here: its paths are bytes already.

#ifdef _WIN32

#include <string>
#include <string_view>

namespace tamrack {

// The UTF-16 path for the system's wide calls. A path that is too long for the plain form
// (MAX_PATH) is made absolute and given the "\\?\" prefix ("\\?\UNC\" for a share), which the
// system takes without a length limit. Text that is not well-formed UTF-8, and a path that
// cannot be made absolute, fail with 52 (Bad file name or number).
std::wstring NativePath(const std::string& path);

// UTF-16 from the system (arguments, names) as UTF-8. A lone surrogate, which no UTF-8 can
// hold, becomes U+FFFD.
std::string Utf8FromUtf16(std::wstring_view text);

} // namespace tamrack

#endif
