#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tamrack {

// Some of a file's bytes: `count` of them from byte `first` on.
struct ByteSpan {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
};

// Reads bytes of the file named `path`, opening it anew for this one read: a file kept open
// would go on giving the bytes of a file that has since been deleted or replaced, while one
// opened by name gives the file as it is now. `choose` is told the file's length as opened and
// answers which bytes to read; it may throw a failure instead, to refuse the file. A file that
// gives fewer bytes than chosen (shortened between its opening and the read) fails with
// InputPastEndOfFile rather than passing a short read off as the file's end. Failures are
// thrown. Nothing is written.
std::vector<std::uint8_t>
ReadFileBytes(const std::string& path,
              const std::function<ByteSpan(std::uint64_t fileLength)>& choose);

} // namespace tamrack
