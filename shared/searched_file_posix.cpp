#include "searched_file.h"

#include "failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

// One read call never asks for more than this; Linux caps a read near 2 GiB anyway.
constexpr std::size_t MaxReadSize = std::size_t{1} << 30;

void checkPathName(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        ThrowFailure(FailureNumber::BadFileName);
    }
}

} // namespace

SearchedFile::~SearchedFile() {
    close();
}

std::uint64_t SearchedFile::LengthByName(const std::string& path) {
    checkPathName(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ThrowErrno(errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

int OpenRegularFileForReading(const std::string& path, std::uint64_t* length) {
    checkPathName(path);
    // O_NONBLOCK keeps a FIFO without a writer from hanging us before the type check below; it
    // changes nothing for the regular files that are all we go on to read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        ThrowErrno(errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowErrno(error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        ThrowFailure(FailureNumber::PathFileAccessError);
    }
    if (length != nullptr) {
        *length = static_cast<std::uint64_t>(info.st_size);
    }
    return fd;
}

void SearchedFile::open(const std::string& path) {
    close();
    m_fd = OpenRegularFileForReading(path, &m_length);
    m_owned = true;
#ifdef POSIX_FADV_SEQUENTIAL
    // A hint for a larger read-ahead; a refusal changes nothing.
    (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

void SearchedFile::openStream(int fd) {
    close();
    m_fd = fd;
    m_stream = true;
}

bool SearchedFile::isSameFileAs(int fd) const {
    struct stat mine {};
    struct stat other {};
    // Only a regular file can be both: a terminal that is standard input and output at once is
    // an ordinary way to type into a filter.
    return m_fd >= 0 && ::fstat(m_fd, &mine) == 0 && ::fstat(fd, &other) == 0 &&
           S_ISREG(other.st_mode) && mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

std::size_t SearchedFile::readPieceAt(std::uint64_t byteOffset, std::uint8_t* into,
                                      std::size_t byteCount) {
    for (;;) {
        const ssize_t got =
            ::pread(m_fd, into, std::min(byteCount, MaxReadSize), static_cast<off_t>(byteOffset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            ThrowErrno(errno);
        }
    }
}

void SearchedFile::locateData() {
    // Only what the file system reports as a hole inside the length at open is given as zeros;
    // everything else is read, so a byte that is not in the file is never searched.
    m_zeroEnd = m_offset;
    m_dataEnd = m_offset;
    const auto offset = static_cast<off_t>(m_offset);
    const off_t data = ::lseek(m_fd, offset, SEEK_DATA);
    if (data > offset) {
        m_zeroEnd = std::min(static_cast<std::uint64_t>(data), m_length);
        return;
    }
    if (data < 0 && errno == ENXIO) {
        // No data from here on: a hole up to the end of the file, or the file has shrunk to
        // here or below.
        struct stat info {};
        if (::fstat(m_fd, &info) != 0) {
            ThrowErrno(errno);
        }
        if (info.st_size <= offset) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
        m_zeroEnd = std::min(static_cast<std::uint64_t>(info.st_size), m_length);
        return;
    }
    const off_t hole = data == offset ? ::lseek(m_fd, offset, SEEK_HOLE) : -1;
    // Without a hole ahead (a file system that knows nothing of holes), read what is there.
    m_dataEnd = hole > offset ? std::min(static_cast<std::uint64_t>(hole), m_length) : m_length;
}

std::size_t SearchedFile::readStream(std::uint8_t* into, std::size_t maxBytes) {
    for (;;) {
        const ssize_t got = ::read(m_fd, into, std::min(maxBytes, MaxReadSize));
        if (got >= 0) {
            m_offset += static_cast<std::uint64_t>(got);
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

void SearchedFile::close() noexcept {
    if (m_fd >= 0 && m_owned) {
        ::close(m_fd);
    }
    m_fd = -1;
    m_owned = false;
    m_stream = false;
    m_length = 0;
    m_offset = 0;
    m_zeroEnd = 0;
    m_dataEnd = 0;
}

void SearchedFile::DeleteEmptyFile(const std::string& path) {
    checkPathName(path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ThrowErrno(errno);
    }
    if (!S_ISREG(info.st_mode) || info.st_size != 0) {
        ThrowFailure(FailureNumber::PathFileAccessError);
    }
    if (::unlink(path.c_str()) != 0) {
        ThrowErrno(errno);
    }
}

} // namespace tamrack
