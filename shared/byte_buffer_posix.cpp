/*
 * Allocates the block behind ByteBuffer: a count of zero leaves it empty, a block under 2 MiB
 * comes from malloc, and a larger one from an anonymous private mapping advised toward huge pages.
 * m_mapped records which of the two was used, so release() frees it with the matching call. A move
 * hands the block over and leaves the source empty, so only one owner ever frees it.
 */
#include "byte_buffer.h"

#include "failure.h"

#include <cstdlib>
#include <limits>
#include <sys/mman.h>
#include <utility>

namespace tamrack {

namespace {
// Below this a plain allocation is cheaper than a mapping of its own.
constexpr std::size_t MappingThreshold = std::size_t{2} << 20;
} // namespace

ByteBuffer::ByteBuffer(std::uint64_t byteCount) {
    if (byteCount == 0) {
        return;
    }
    // Counts above half the size_t range are refused before the cast, so the 64-bit count is never
    // narrowed.
    if (byteCount > std::numeric_limits<std::size_t>::max() / 2) {
        ThrowFailure(FailureNumber::OutOfMemory);
    }
    const auto size = static_cast<std::size_t>(byteCount);
    // The threshold is 2 << 20 bytes, 2 MiB: 1 MiB goes to malloc, while 2 MiB or more gets its
    // own mapping.
    if (size < MappingThreshold) {
        m_data = static_cast<std::uint8_t*>(std::malloc(size));
        if (m_data == nullptr) {
            ThrowFailure(FailureNumber::OutOfMemory);
        }
    } else {
        void* block =
            mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            ThrowFailure(FailureNumber::OutOfMemory);
        }
#ifdef MADV_HUGEPAGE
        madvise(block, size, MADV_HUGEPAGE); // only advice: a refusal changes nothing
#endif
        m_data = static_cast<std::uint8_t*>(block);
        m_mapped = true;
    }
    m_size = size;
}

ByteBuffer::~ByteBuffer() {
    release();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapped(std::exchange(other.m_mapped, false)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void ByteBuffer::release() noexcept {
    if (m_data == nullptr) {
        return;
    }
    // munmap needs the size that was mapped, and free must never see a mapped block.
    if (m_mapped) {
        munmap(m_data, m_size);
    } else {
        std::free(m_data);
    }
    // With everything reset, a later release() from the destructor does nothing.
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

} // namespace tamrack
