#include "searched_file.h"

#include "failure.h"
#include "path_name.h"
#include "posix_io.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tamrack {

namespace {

// The reader throws what the system calls below it return.
std::size_t countOrThrow(ReadResult result) {
    ThrowIfFailed(std::move(result.failure));
    return result.byteCount;
}

} // namespace

std::uint64_t SearchedFile::LengthByName(const std::string& path) {
    ThrowIfFailed(CheckPathName(path));
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ThrowErrno(errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

void SearchedFile::open(const std::string& path) {
    openInFolder(AT_FDCWD, path);
}

void SearchedFile::openInFolder(int folderFd, const std::string& name) {
    close();
    OpenedFile opened = OpenRegularFileForReading(name, folderFd);
    ThrowIfFailed(std::move(opened.failure));
    m_fd = opened.descriptor.release();
    m_owned = true;
    m_length = opened.length;
    m_identity = FileIdentity{opened.device, opened.inode};
    // A hole is at least a block the file system has not allocated inside the length: no file
    // of one block holds one, nor a file whose allocated blocks cover its length (most files;
    // blocks allocated past the end could hide a hole, which is then read as the zeros it
    // holds). Such files are read without asking where their data lies.
    m_mayHaveHoles = opened.length > opened.blockSize && opened.allocatedBytes < opened.length;
#ifdef POSIX_FADV_SEQUENTIAL
    // A hint for a larger read-ahead, worth its call only for a file of several pieces (the
    // system reads 128 KiB ahead without it); a refusal changes nothing.
    constexpr std::uint64_t HintFrom = std::uint64_t{2} << 20;
    if (m_length > HintFrom) {
        (void)::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
#endif
    readOnWhenLengthIsZero();
}

std::optional<FileIdentity> SearchedFile::IdentityOf(int fd) {
    struct stat info {};
    // Only a regular file can be both: a terminal that is standard input and output at once is
    // an ordinary way to type into a filter.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

bool SearchedFile::isSameFileAs(const std::optional<FileIdentity>& output) const {
    if (m_fd < 0 || !output) {
        return false;
    }
    // A named file was looked at when it opened; standard input is asked now, once per run.
    return (m_identity ? m_identity : IdentityOf(m_fd)) == output;
}

std::size_t SearchedFile::readPieceAt(std::uint64_t byteOffset, std::uint8_t* into,
                                      std::size_t byteCount) {
    return countOrThrow(ReadSomeAt(m_fd, into, byteCount, byteOffset));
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
    // An inherited non-blocking pipe is waited for, not failed.
    const std::size_t got = countOrThrow(ReadSome(m_fd, into, maxBytes));
    m_offset += got;
    return got;
}

void SearchedFile::closeDescriptor(int fd) noexcept {
    ::close(fd);
}

void SearchedFile::DeleteEmptyFile(const std::string& path) {
    ThrowIfFailed(CheckPathName(path));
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
