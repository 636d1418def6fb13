#include "posix_io.h"

#include "path_name.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

// One call never asks for more than this; Linux caps a read or write near 2 GiB anyway.
constexpr std::size_t MaxTransferSize = std::size_t{1} << 30;

// Waits until a non-blocking descriptor can go on in direction `events`. An interrupted wait is
// no failure: the caller tries again.
std::optional<Failure> waitFor(int fd, short events) {
    pollfd ready{fd, events, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
        return FailureFromErrno(errno);
    }
    return std::nullopt;
}

// The answer of a read call: a count, or errno after -1, with EINTR and EAGAIN taken care of.
template <typename Call> ReadResult readWith(int fd, Call call) {
    for (;;) {
        const ssize_t got = call();
        if (got >= 0) {
            return {static_cast<std::size_t>(got), std::nullopt};
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto failure = waitFor(fd, POLLIN)) {
                return {0, std::move(failure)};
            }
            continue;
        }
        return {0, FailureFromErrno(errno)};
    }
}

} // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        (void)close();
        m_fd = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    (void)close();
}

std::optional<Failure> FileDescriptor::close() noexcept {
    if (m_fd < 0) {
        return std::nullopt;
    }
    // Linux frees the descriptor even when close fails, so it is never closed twice.
    if (::close(release()) != 0) {
        return FailureFromErrno(errno);
    }
    return std::nullopt;
}

OpenedFile OpenRegularFileForReading(const std::string& path, int folderFd) {
    OpenedFile opened;
    opened.failure = CheckPathName(path);
    if (opened.failure) {
        return opened;
    }
    // O_NONBLOCK keeps a FIFO without a writer from hanging us before the type check below.
    opened.descriptor = FileDescriptor(
        ::openat(folderFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!opened.descriptor.isOpen()) {
        const int openErrno = errno;
        struct stat info {};
        // A socket cannot be opened at all (ENXIO), nor can a device without its driver: they
        // are refused as what they are, as a FIFO or a working device is below.
        const bool special = (openErrno == ENXIO || openErrno == ENODEV) &&
                             ::fstatat(folderFd, path.c_str(), &info, 0) == 0 &&
                             !S_ISREG(info.st_mode);
        opened.failure =
            special ? MakeFailure(FailureNumber::PathFileAccessError) : FailureFromErrno(openErrno);
        return opened;
    }
    const int fd = opened.descriptor.get();
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        opened.failure = FailureFromErrno(errno);
    } else if (!S_ISREG(info.st_mode)) {
        opened.failure = MakeFailure(FailureNumber::PathFileAccessError);
    }
    if (opened.failure) {
        opened.descriptor = FileDescriptor();
        return opened;
    }
#ifndef __linux__
    // Linux ignores O_NONBLOCK for a regular file ("this flag has no effect for regular files",
    // open(2)), so there it is left set: clearing it was a system call for every file of a tree.
    // Other systems may answer EAGAIN to a read with it. Opening without it could block on a FIFO
    // put in the file's place; the status flags are all known (the open set no other that F_SETFL
    // changes), so they are set without being asked for first.
    (void)::fcntl(fd, F_SETFL, 0);
#endif
    opened.length = static_cast<std::uint64_t>(info.st_size);
    opened.allocatedBytes = static_cast<std::uint64_t>(info.st_blocks) * 512;
    opened.blockSize = static_cast<std::uint64_t>(info.st_blksize);
    opened.device = static_cast<std::uint64_t>(info.st_dev);
    opened.inode = static_cast<std::uint64_t>(info.st_ino);
    return opened;
}

OpenedFile OpenFileForWriting(const std::string& path) {
    OpenedFile opened;
    opened.failure = CheckPathName(path);
    if (opened.failure) {
        return opened;
    }
    opened.descriptor = FileDescriptor(::open(
        path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666));
    if (!opened.descriptor.isOpen()) {
        opened.failure = FailureFromErrno(errno);
    }
    return opened;
}

ReadResult ReadSome(int fd, void* into, std::size_t maxBytes) {
    return readWith(fd, [&] { return ::read(fd, into, std::min(maxBytes, MaxTransferSize)); });
}

ReadResult ReadSomeAt(int fd, void* into, std::size_t maxBytes, std::uint64_t byteOffset) {
    return readWith(fd, [&] {
        return ::pread(fd, into, std::min(maxBytes, MaxTransferSize),
                       static_cast<off_t>(byteOffset));
    });
}

std::optional<Failure> WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), MaxTransferSize));
        if (written >= 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto failure = waitFor(fd, POLLOUT)) {
                return failure;
            }
            continue;
        }
        return FailureFromErrno(errno);
    }
    return std::nullopt;
}

} // namespace tamrack
