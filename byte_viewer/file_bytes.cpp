/*
 * Opens the file by name, lets `choose` pick a span from the length just seen, reads exactly that
 * span, and throws when the file gives fewer bytes.
 */
#include "byte_viewer/file_bytes.h"

#include "shared/failure.h"
#include "shared/searched_file.h"

namespace tamrack {

std::vector<std::uint8_t>
ReadFileBytes(const std::string& path,
              const std::function<ByteSpan(std::uint64_t fileLength)>& choose) {
    SearchedFile file;
    file.open(path);
    const ByteSpan wanted = choose(file.length());
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(wanted.count));
    // A read short of `wanted.count` would leave the vector's tail zeroed, so it fails rather than
    // returning those zeros as file bytes.
    if (file.readAt(wanted.first, bytes) < wanted.count) {
        ThrowFailure(FailureNumber::InputPastEndOfFile);
    }
    return bytes;
}

} // namespace tamrack
