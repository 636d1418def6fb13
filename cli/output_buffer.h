#pragma once

#include "shared/failure.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace tamrack::cli {

// Collects output in one large block and hands it to write(2) whole, so that printing tens of
// millions of short lines costs a copy each and a system call per megabyte, not per line.
// Nothing is written until the block is full or flush() is called; the destructor does not
// flush, so no write failure goes unseen.
//
// A failed write is kept, not thrown: from then on the buffer writes nothing more, and whatever
// is put into it is dropped. The printers that fill it go on without knowing; the scan's sink
// ends the scan at its next yield when it sees failure(), and the command reports it at the end.
class OutputBuffer {
public:
    static constexpr std::size_t DefaultCapacity = std::size_t{1} << 20;

    explicit OutputBuffer(int fd, std::size_t capacity = DefaultCapacity);
    // Hands each written-out block to `drain` instead of a descriptor (the parallel search
    // passes a file's output on in order); `drain` returns the failure that ended the output
    // behind it, if any.
    using Drain = std::function<std::optional<Failure>(std::string_view)>;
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
    // Writes out everything held.
    void flush();
    // Writes out everything held, then `text` straight from where it is, without a copy into
    // the block: for a large block that is already whole.
    void writeThrough(std::string_view text);
    // The first failure of the output, kept from then on.
    const std::optional<Failure>& failure() const { return m_failure; }
    // Ends the output with `failure` as if a write had met it (the first failure stays).
    void fail(Failure failure);

private:
    void makeRoom(std::size_t byteCount);
    void write(std::string_view text);

    int m_fd;
    Drain m_drain;
    std::unique_ptr<char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_used = 0;
    std::optional<Failure> m_failure;
};

// Writes all of `text` to `fd` as it is (no line ends changed), waiting out interruptions and a
// non-blocking descriptor; returns the failure, if any.
std::optional<Failure> WriteOutput(int fd, std::string_view text);
// Whether `failure` says that the reader of the output has gone (a closed pipe: head, a pager
// that was quit), which ends a filter quietly.
bool ReaderHasGone(const Failure& failure);
// Readies a descriptor for blocks of `capacity` bytes (on Linux, a pipe is made to hold one);
// nothing fails here, as it changes only the speed.
void PrepareOutput(int fd, std::size_t capacity);

} // namespace tamrack::cli
