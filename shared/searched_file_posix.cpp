#include "searched_file.h"

#include "failure.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

SearchedFile::ReadFaultHook& readFaultHook() {
    static SearchedFile::ReadFaultHook hook;
    return hook;
}

// One read call asks for at most this much, so whoever waits on a long read hears from it
// often; the calls themselves cost nothing next to the copying.
constexpr std::size_t ReadPieceSize = std::size_t{8} << 20;

} // namespace

SearchedFile::~SearchedFile() {
    close();
}

std::uint64_t SearchedFile::LengthByName(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        ThrowErrno(errno);
    }
    return static_cast<std::uint64_t>(info.st_size);
}

int OpenRegularFileForReading(const std::string& path, std::uint64_t* length) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        ThrowFailure(FailureNumber::BadFileName);
    }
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
}

ByteBuffer SearchedFile::readAll() {
    return *readAll([] { return true; });
}

std::optional<ByteBuffer> SearchedFile::readAll(const std::function<bool()>& goOn) {
    ByteBuffer buffer(m_length);
    std::uint64_t done = 0;
    while (done < m_length) {
        if (done != 0 && !goOn()) {
            return std::nullopt;
        }
        if (const auto& hook = readFaultHook()) {
            if (const int injected = hook(done)) {
                ThrowErrno(injected);
            }
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_length - done, ReadPieceSize));
        const ssize_t got = ::pread(m_fd, buffer.data() + done, want, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno);
        }
        if (got == 0) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
        done += static_cast<std::uint64_t>(got);
    }
    return buffer;
}

std::size_t SearchedFile::readAt(std::uint64_t byteOffset, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        const std::uint64_t at = byteOffset + done;
        if (const auto& hook = readFaultHook()) {
            if (const int injected = hook(at)) {
                ThrowErrno(injected);
            }
        }
        const std::size_t want = std::min(into.size() - done, ReadPieceSize);
        const ssize_t got = ::pread(m_fd, into.data() + done, want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowErrno(errno);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void SearchedFile::close() noexcept {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_length = 0;
}

void SearchedFile::DeleteEmptyFile(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos) {
        ThrowFailure(FailureNumber::BadFileName);
    }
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

void SearchedFile::SetReadFaultHookForTesting(ReadFaultHook hook) {
    readFaultHook() = std::move(hook);
}

} // namespace tamrack
