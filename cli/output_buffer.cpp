// The block of output both systems share; how a block reaches the descriptor is in
// output_buffer_posix.cpp and output_buffer_win.cpp.

#include "output_buffer.h"

#include <cstring>

namespace tamrack::cli {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : m_fd(fd), m_data(new char[capacity]), m_capacity(capacity) {
    PrepareOutput(fd, capacity);
}

OutputBuffer::OutputBuffer(Drain drain, std::size_t capacity)
    : m_fd(-1), m_drain(std::move(drain)), m_data(new char[capacity]), m_capacity(capacity) {}

void OutputBuffer::append(std::string_view text) {
    char* out = reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    commit(out + text.size());
}

void OutputBuffer::flush() {
    const std::size_t used = m_used;
    m_used = 0;
    write(std::string_view(m_data.get(), used));
}

// The flush comes first so that buffered bytes reach the output before `text`.
void OutputBuffer::writeThrough(std::string_view text) {
    flush();
    write(text);
}

void OutputBuffer::fail(Failure failure) {
    if (!m_failure) {
        m_failure = std::move(failure);
    }
}

// Once a failure is recorded, by a write or by fail(), every later write is dropped, so a reader
// that went away ends the output without further attempts.
void OutputBuffer::write(std::string_view text) {
    if (m_failure) {
        return;
    }
    m_failure = m_drain ? m_drain(text) : WriteOutput(m_fd, text);
}

// The buffer is emptied first; it grows only when one request is larger than the whole capacity,
// so such a request still fits in a single block.
void OutputBuffer::makeRoom(std::size_t byteCount) {
    flush();
    if (byteCount > m_capacity) {
        m_data.reset(new char[byteCount]);
        m_capacity = byteCount;
    }
}

} // namespace tamrack::cli
