#pragma once

// The POSIX system calls that more than one part of the program makes, each written once: an
// owned descriptor, the opening of a file, and read and write calls that wait out interruptions.
// Failures come back as values (see failure.h): nothing here throws, and no errno leaves it.

#include "failure.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tamrack {

// A descriptor that is closed when its owner goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    // Hands the descriptor over; this no longer closes it.
    int release() noexcept { return std::exchange(m_fd, -1); }
    // Closes now, so that a failure of close itself (a late write error on a network file
    // system) is seen. Closing what is not open does nothing.
    std::optional<Failure> close() noexcept;

private:
    int m_fd = -1;
};

// An opened file, or the failure met opening it.
struct OpenedFile {
    FileDescriptor descriptor; // open unless `failure` is set
    std::uint64_t length = 0;  // the file's length when it opened
    // What the one status call at open said besides the length, so no caller asks again: the
    // bytes the file system has allocated to the file, its block size, and which file it is.
    std::uint64_t allocatedBytes = 0;
    std::uint64_t blockSize = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<Failure> failure;
};

// Opens a file for reading only. Only a regular file opens: a folder, device, FIFO or socket
// fails with 75 (a device or FIFO reports length 0 and must never be taken for an empty file), a
// missing file with 53, an empty name or one holding a NUL with 52. Opening never blocks, not
// even on a FIFO without a writer, and the descriptor comes back in blocking mode. A relative
// `path` is taken from the open folder `folderFd` (openat): a walk through a deep tree reaches
// files whose whole path is longer than the system takes.
OpenedFile OpenRegularFileForReading(const std::string& path, int folderFd = AT_FDCWD);

// Opens `path` for writing, made when missing (mode 0666 less the umask) and emptied when not.
// A symbolic link in its place is a failure, never followed.
OpenedFile OpenFileForWriting(const std::string& path);

// What one read did: how many bytes it gave (0 at the end), or its failure.
struct ReadResult {
    std::size_t byteCount = 0;
    std::optional<Failure> failure;
};

// One read of at most `maxBytes` into `into`. An interrupted read is made again, and a
// descriptor in non-blocking mode that has nothing yet is waited for instead of failing.
ReadResult ReadSome(int fd, void* into, std::size_t maxBytes);
// The same at `byteOffset`, leaving the descriptor's position as it was.
ReadResult ReadSomeAt(int fd, void* into, std::size_t maxBytes, std::uint64_t byteOffset);

// Writes all of `bytes`, in as many calls as it takes, waiting out interruptions and a
// descriptor in non-blocking mode that is full. A reader that has gone fails with systemCode
// EPIPE (where SIGPIPE is ignored; otherwise the signal ends the process first).
std::optional<Failure> WriteAll(int fd, std::string_view bytes);

} // namespace tamrack
