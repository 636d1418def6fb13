#include "output_buffer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack::cli {

namespace {

// A pipe holds 64 KiB by default, so a block of a megabyte would pass through it in sixteen
// turns of writer and reader, each a wake-up and a switch between them. Where the system lets
// us, the pipe is made to hold a whole block. It is only ever enlarged (the reader or an
// earlier writer may have made it larger), and a refusal (above the system's limit for an
// ordinary user) changes nothing but the speed.
void enlargePipe(int fd, std::size_t capacity) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || capacity > INT_MAX) {
        return;
    }
    const int current = ::fcntl(fd, F_GETPIPE_SZ);
    if (current >= 0 && static_cast<std::size_t>(current) < capacity) {
        (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(capacity));
    }
#else
    (void)fd;
    (void)capacity;
#endif
}

} // namespace

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : m_fd(fd), m_data(new char[capacity]), m_capacity(capacity) {
    enlargePipe(fd, capacity);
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
    const std::string_view text(m_data.get(), used);
    if (const int error = m_drain ? m_drain(text) : WriteAll(m_fd, text)) {
        throw OutputError(error);
    }
}

void OutputBuffer::makeRoom(std::size_t byteCount) {
    flush();
    if (byteCount > m_capacity) {
        m_data.reset(new char[byteCount]);
        m_capacity = byteCount;
    }
}

int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written >= 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waitFor{fd, POLLOUT, 0};
            if (::poll(&waitFor, 1, -1) < 0 && errno != EINTR) {
                return errno;
            }
            continue;
        }
        return errno;
    }
    return 0;
}

} // namespace tamrack::cli
