/*
 * Turns UTF-8 paths into the UTF-16 that the wide Windows calls take, and system UTF-16 back into
 * UTF-8. NativePath checks the UTF-8 strictly and keeps a path that already starts "\\?\" or
 * "\\.\" as it is. It gives the absolute, prefixed form only when the full path nears MAX_PATH.
 * Every failure here is thrown as 52.
 */
#include "native_path.h"

#include "failure.h"

#include <climits>
#include <windows.h>

namespace tamrack {

namespace {

bool startsWith(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

} // namespace

std::wstring NativePath(const std::string& path) {
    // MultiByteToWideChar takes the length as an int, so a longer string cannot be passed at all.
    if (path.size() > INT_MAX) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    const int size = static_cast<int>(path.size());
    // The first call, with no buffer, only counts; MB_ERR_INVALID_CHARS makes malformed UTF-8
    // answer 0 instead of U+FFFD, and that 0 is how such a name becomes 52. An empty path skips
    // the call, whose 0 would look like a failure.
    const int wideSize = size == 0 ? 0
                                   : MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                                         size, nullptr, 0);
    if (size != 0 && wideSize == 0) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    std::wstring wide(static_cast<std::size_t>(wideSize), L'\0');
    if (wideSize != 0) {
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(),
                            wideSize);
    }
    if (startsWith(wide, L"\\\\?\\") || startsWith(wide, L"\\\\.\\")) {
        return wide; // already in a form the system takes literally
    }
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    std::wstring full(needed, L'\0');
    // The size-0 call counts the terminating null, but a call that fits returns the length without
    // it, so any answer of `needed` or more means the text did not fit.
    const DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (written == 0 || written >= needed) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    full.resize(written);
    // The plain form holds MAX_PATH characters, less for a folder (12 for an 8.3 name); within
    // that, the path is kept as written: a relative path, "/" separators, a device name such as
    // NUL.
    if (full.size() < MAX_PATH - 12) {
        // The written form is returned, not `full`: "sub/a.txt" whose full path has 100 characters
        // stays "sub/a.txt".
        return wide;
    }
    if (startsWith(full, L"\\\\")) {
        // "\\server\share\a" becomes "\\?\UNC\server\share\a".
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string Utf8FromUtf16(std::wstring_view text) {
    // Empty text is returned without a call, since a 0 from WideCharToMultiByte would mean
    // failure.
    if (text.empty() || text.size() > INT_MAX) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

} // namespace tamrack
