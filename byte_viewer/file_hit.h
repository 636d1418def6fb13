#pragma once

#include "search/nibble_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamrack {

// A hit as a viewer needs it to find and mark it again: the file the search opened, named by
// the bytes the search opened it by (the file system's own encoding), the bits the search
// compared, and where the run starts and how long it is.
struct FileHit {
    std::string filePath;
    BitChoice bits = BitChoice::Low;
    std::uint64_t byteOffset = 0;
    std::size_t runLength = 0;

    friend bool operator==(const FileHit&, const FileHit&) = default;
};

} // namespace tamrack
