#pragma once

#include "shared/failure.h"
#include "shared/searched_file.h"

#include <cstdint>
#include <string>

namespace tamrack::testing {

// The failure number with which the reader refuses to open `path`, or 0 when it opens.
inline std::int32_t OpenFailureNumber(const std::string& path) {
    try {
        SearchedFile file;
        file.open(path);
        return 0;
    } catch (const FailureError& error) {
        return error.failure().number;
    }
}

} // namespace tamrack::testing
