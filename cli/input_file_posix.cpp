#include "input_file.h"

#include "shared/failure.h"
#include "shared/searched_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack::cli {

namespace {

// One read call never asks for more than this; Linux caps a read near 2 GiB anyway.
constexpr std::size_t MaxReadSize = std::size_t{1} << 30;

} // namespace

InputFile::InputFile(const std::string& path) {
    const int fd = OpenRegularFileForReading(path);
#ifdef POSIX_FADV_SEQUENTIAL
    // A hint for a larger read-ahead; a refusal changes nothing.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    m_fd = fd;
    m_owned = true;
    m_regular = true;
}

InputFile InputFile::FromDescriptor(int fd) {
    return InputFile(fd, false);
}

InputFile::~InputFile() {
    if (m_owned && m_fd >= 0) {
        ::close(m_fd);
    }
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(other.m_fd), m_owned(other.m_owned), m_regular(other.m_regular),
      m_offset(other.m_offset), m_zeroEnd(other.m_zeroEnd), m_dataEnd(other.m_dataEnd) {
    other.m_fd = -1;
    other.m_owned = false;
}

std::size_t InputFile::read(std::uint8_t* into, std::size_t maxBytes) {
    if (!m_regular) {
        return readStream(into, maxBytes);
    }
    maxBytes = std::min(maxBytes, MaxReadSize);
    if (m_offset >= m_zeroEnd && m_offset >= m_dataEnd) {
        locateData();
    }
    if (m_offset < m_zeroEnd) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_zeroEnd - m_offset));
        std::memset(into, 0, count);
        m_offset += count;
        return count;
    }
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_dataEnd - m_offset));
    for (;;) {
        const ssize_t got = ::pread(m_fd, into, want, static_cast<off_t>(m_offset));
        if (got >= 0) {
            // 0 is the end, also when the file has shrunk since the data was located.
            m_offset += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowErrno(errno);
        }
    }
}

void InputFile::locateData() {
    m_zeroEnd = m_offset;
    m_dataEnd = m_offset;
    const auto offset = static_cast<off_t>(m_offset);
    const off_t data = ::lseek(m_fd, offset, SEEK_DATA);
    if (data > offset) {
        m_zeroEnd = static_cast<std::uint64_t>(data);
        return;
    }
    if (data < 0 && errno == ENXIO) {
        // No data from here on: a hole up to the end of the file, or the end itself.
        struct stat info {};
        if (::fstat(m_fd, &info) == 0 && info.st_size > offset) {
            m_zeroEnd = static_cast<std::uint64_t>(info.st_size);
            return;
        }
    }
    const off_t hole = data == offset ? ::lseek(m_fd, offset, SEEK_HOLE) : -1;
    // Without a hole ahead (the end of the file, or a file system that knows nothing of
    // holes), read what is there; a read then finds the end.
    m_dataEnd = hole > offset ? static_cast<std::uint64_t>(hole) : m_offset + MaxReadSize;
}

std::size_t InputFile::readStream(std::uint8_t* into, std::size_t maxBytes) {
    for (;;) {
        const ssize_t got = ::read(m_fd, into, std::min(maxBytes, MaxReadSize));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // An inherited non-blocking pipe: wait for data instead of failing.
            pollfd waitFor{m_fd, POLLIN, 0};
            if (::poll(&waitFor, 1, -1) < 0 && errno != EINTR) {
                ThrowErrno(errno);
            }
            continue;
        }
        ThrowErrno(errno);
    }
}

} // namespace tamrack::cli
