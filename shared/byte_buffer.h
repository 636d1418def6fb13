#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrack {

// One block of memory holding a whole searched file. Large blocks are asked for in huge pages
// where the system offers them: touching a fresh 4 KiB page costs more than reading it, so a
// gigabyte read into small pages spends most of its time faulting pages in.
class ByteBuffer {
public:
    ByteBuffer() = default;
    // Throws FailureError(Out of memory) when the block cannot be had.
    explicit ByteBuffer(std::uint64_t byteCount);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::uint8_t* data() { return m_data; }
    const std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }

private:
    void release() noexcept;

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
};

} // namespace tamrack
