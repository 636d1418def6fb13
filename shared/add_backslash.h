#pragma once

namespace tamrack {

#ifdef _WIN32
inline constexpr char NativeSeparator = '\\';
#else
inline constexpr char NativeSeparator = '/';
#endif

// Appends `separator` to `path` itself unless its last character already is one (an empty
// text gets one too), and returns the path as it then reads. Only the last character is
// tested, so a root folder comes back unchanged. Works on std::string and QString alike.
template <typename Text> Text& AddBackslash(Text& path, char separator = NativeSeparator) {
    if (path.size() == 0 || path.back() != separator) {
        path.push_back(separator);
    }
    return path;
}

} // namespace tamrack
