#pragma once

#include "failure.h"

#include <optional>
#include <string_view>

namespace tamrack {

// 52 (Bad file name or number) for a path that can name no file: an empty one, or one holding a
// NUL, where the system's calls would read a shorter name than the one given and so reach
// another file. Nothing for any other path: only the system can judge those.
inline std::optional<Failure> CheckPathName(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) {
        return MakeFailure(FailureNumber::BadFileName);
    }
    return std::nullopt;
}

} // namespace tamrack
