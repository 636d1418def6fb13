#include "settings_storage.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

// Closes the descriptor it holds when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Closes now, so that a failure of close itself (a late write error on a network file
    // system) can be seen. Returns 0 or the errno value.
    int closeNow() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

bool isUsablePath(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos;
}

// The file that a write should replace: the target of a symlink, so that a settings file
// linked from elsewhere stays linked; otherwise the path itself. A link is followed only to a
// regular file: the new file would take the target's name in the target's folder, and for a
// link to /dev/null or a FIFO that would put a plain file in the device's place.
std::string replaceTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            std::string target(resolved);
            std::free(resolved);
            struct stat targetInfo {};
            if (::stat(target.c_str(), &targetInfo) == 0 && S_ISREG(targetInfo.st_mode)) {
                return target;
            }
        }
    }
    return path;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Creates a new, empty file beside `target` that no one else uses. The mode 0666 lets the
// umask decide, as for any file the user creates.
int createTemporary(const std::string& target, std::string& tempPath) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath =
            target + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".tmp";
        const int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::optional<std::string> ReadSmallRegularFile(const std::string& path, std::size_t maxBytes) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    // O_NONBLOCK lets a FIFO without a writer open at once, to be refused below.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    // A regular file ignores O_NONBLOCK on Linux; clearing it keeps other systems from
    // answering EAGAIN.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    // The file may grow while we read, so the size from fstat is a hint and maxBytes the limit.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    if (done > maxBytes) {
        return std::nullopt;
    }
    bytes.resize(done);
    return bytes;
}

std::optional<Failure> ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    if (!isUsablePath(path)) {
        return MakeFailure(FailureNumber::BadFileName);
    }
    const std::string target = replaceTarget(path);

    struct stat old {};
    const bool oldExists = ::stat(target.c_str(), &old) == 0;
    if (oldExists && S_ISDIR(old.st_mode)) {
        return MakeFailure(FailureNumber::PathFileAccessError);
    }
    // A file its owner made read-only keeps its content, as writing it in place would.
    if (oldExists && ::access(target.c_str(), W_OK) != 0) {
        const int error = errno;
        if (error == EACCES || error == EROFS) {
            return FailureFromErrno(error);
        }
    }

    std::string tempPath;
    Descriptor temp(createTemporary(target, tempPath));
    if (temp.get() < 0) {
        // The name's own folder is missing, which "File not found" would misstate.
        return errno == ENOENT ? MakeFailure(FailureNumber::PathNotFound) : FailureFromErrno(errno);
    }
    const auto fail = [&tempPath](int error) {
        ::unlink(tempPath.c_str());
        return FailureFromErrno(error);
    };
    if (oldExists) {
        ::fchmod(temp.get(), old.st_mode & 07777); // best effort: the content matters more
    }
    if (const int error = writeAll(temp.get(), bytes)) {
        return fail(error);
    }
    // The content must be on the disk before the name points at it, or a crash right after the
    // rename could leave an empty file under the old name.
    if (::fsync(temp.get()) != 0) {
        return fail(errno);
    }
    if (const int error = temp.closeNow()) {
        return fail(error);
    }
    if (::rename(tempPath.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    // Make the rename itself last; the new content is complete either way, so a failure here
    // is not one worth reporting.
    Descriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) {
        ::fsync(folder.get());
    }
    return std::nullopt;
}

} // namespace tamrack
