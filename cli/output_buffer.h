#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>

namespace tamrack::cli {

// A write to the output failed; `errnoValue` says why (EPIPE when the reader has gone).
class OutputError : public std::exception {
public:
    explicit OutputError(int errnoValue) : m_errno(errnoValue) {}
    int errnoValue() const noexcept { return m_errno; }
    const char* what() const noexcept override { return "write error"; }

private:
    int m_errno;
};

// Collects output in one large block and hands it to write(2) whole, so that printing tens of
// millions of short lines costs a copy each and a system call per megabyte, not per line.
// Nothing is written until the block is full or flush() is called; the destructor does not
// flush, so no write failure goes unseen.
class OutputBuffer {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;

    explicit OutputBuffer(int fd, std::size_t capacity = DefaultCapacity);
    // Hands each written-out block to `drain` instead of a descriptor (the parallel search
    // passes a file's output on in order); `drain` returns 0 or an errno value.
    using Drain = std::function<int(std::string_view)>;
    explicit OutputBuffer(Drain drain, std::size_t capacity = DefaultCapacity);

    // Room for at least `byteCount` more bytes, written out first if need be; a text longer
    // than the block grows it. Write into the returned place, then commit() the end.
    char* reserve(std::size_t byteCount) {
        if (m_capacity - m_used < byteCount) {
            makeRoom(byteCount);
        }
        return m_data.get() + m_used;
    }
    void commit(const char* end) { m_used = static_cast<std::size_t>(end - m_data.get()); }

    void append(std::string_view text);
    // Writes out everything held. Throws OutputError.
    void flush();

private:
    void makeRoom(std::size_t byteCount);

    int m_fd;
    Drain m_drain;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_used = 0;
};

// Writes all of `text` to `fd`, waiting out interruptions and a non-blocking descriptor.
// Returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view text);
// Readies a descriptor for blocks of `capacity` bytes (on Linux, a pipe is made to hold one);
// nothing fails here, as it changes only the speed.
void PrepareOutput(int fd, std::size_t capacity);

} // namespace tamrack::cli
