#include "settings_storage.h"

#include "shared/path_name.h"
#include "shared/posix_io.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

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

// Writes `bytes` into the regular file `target` itself (made when missing): truncate, write,
// flush to the disk. Used where a new file cannot take its place: a folder that takes no new
// file, a file shared by hard links or owned by someone else, whose owner, group and links a new
// file would lose, and a name that QSaveFile cannot spell. A crash in the middle leaves the file
// cut short.
std::optional<Failure> writeInPlace(const std::string& target, std::string_view bytes) {
    OpenedFile file = OpenFileForWriting(target);
    if (file.failure) {
        return file.failure;
    }
    if (auto failure = WriteAll(file.descriptor.get(), bytes)) {
        return failure;
    }
    if (::fsync(file.descriptor.get()) != 0) {
        return FailureFromErrno(errno);
    }
    return file.descriptor.close();
}

// Whether the new file that QSaveFile opened (fd) can carry the old file's owner, group and
// mode, which it is given here; false when only the owner could do that.
bool takeOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return false;
    }
    // After fchown, which clears the set-user and set-group bits.
    return ::fchmod(fd, old.st_mode & 07777) == 0 || (now.st_mode & 07777) == (old.st_mode & 07777);
}

} // namespace

std::optional<std::string> ReadSmallRegularFile(const std::string& path,
                                                const RegularFileLimits& limits) {
    const OpenedFile file = OpenRegularFileForReading(path);
    if (file.failure || file.length > limits.most) {
        return std::nullopt;
    }
    std::uint64_t limit = limits.anyContent;
    if (file.length > limits.anyContent) {
        std::string tail(limits.tailLength, '\0');
        if (file.length < tail.size()) {
            return std::nullopt;
        }
        const ReadResult got =
            ReadSomeAt(file.descriptor.get(), tail.data(), tail.size(), file.length - tail.size());
        if (got.failure || got.byteCount != tail.size() || !limits.tailAccepted(tail)) {
            return std::nullopt;
        }
        limit = limits.most;
    }
    const auto maxBytes = static_cast<std::size_t>(
        std::min<std::uint64_t>(limit, std::numeric_limits<std::size_t>::max() - 1));
    // The file may grow while we read, so the length at open is a hint and maxBytes the limit.
    // The buffer starts at that length and one byte more (to see growth) and grows only with the
    // file: filling memory of the limit's size would cost the start more than the read.
    std::string bytes(static_cast<std::size_t>(file.length) + 1, '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done > maxBytes) {
                return std::nullopt;
            }
            bytes.resize(std::min(maxBytes + 1, 2 * bytes.size()));
        }
        const ReadResult got =
            ReadSome(file.descriptor.get(), bytes.data() + done, bytes.size() - done);
        if (got.failure) {
            return std::nullopt;
        }
        if (got.byteCount == 0) {
            break;
        }
        done += got.byteCount;
    }
    if (done > maxBytes) {
        return std::nullopt;
    }
    bytes.resize(done);
    return bytes;
}

std::optional<Failure> ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    if (auto failure = CheckPathName(path)) {
        return failure;
    }
    const std::string target = replaceTarget(path);

    struct stat old {};
    const bool entryExists = ::lstat(target.c_str(), &old) == 0;
    struct stat followed {};
    if (entryExists && (S_ISDIR(old.st_mode) ||
                        (::stat(target.c_str(), &followed) == 0 && S_ISDIR(followed.st_mode)))) {
        return MakeFailure(FailureNumber::PathFileAccessError);
    }
    const bool oldExists = entryExists && S_ISREG(old.st_mode);
    if (entryExists && !oldExists) {
        // A dangling link, a link to a device or FIFO, or a FIFO, device or socket itself holds no
        // settings; the name is freed for a new file, so that what a link points at is never
        // touched and nothing blocks on a FIFO.
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
            return FailureFromErrno(errno);
        }
    }
    // A file its owner made read-only keeps its content, as writing it in place would.
    if (oldExists && ::access(target.c_str(), W_OK) != 0) {
        const int error = errno;
        if (error == EACCES || error == EROFS) {
            return FailureFromErrno(error);
        }
    }
    // A second name for the file would keep the old content under a replace.
    if (oldExists && old.st_nlink > 1) {
        return writeInPlace(target, bytes);
    }
    // Qt's file names cannot spell every byte sequence that a POSIX name may hold.
    const QString name = QFile::decodeName(QByteArray::fromStdString(target));
    if (QFile::encodeName(name).toStdString() != target) {
        return writeInPlace(target, bytes);
    }

    // A new file beside the old one takes its name once it is complete and on the disk, so a
    // failure or a crash at any point leaves the old file whole. Where the folder takes no new
    // file (but the file itself may be written), QSaveFile writes the file in place instead.
    QSaveFile file(name);
    file.setDirectWriteFallback(true);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        // A folder made immutable refuses with EPERM, which QSaveFile does not fall back on.
        if (oldExists && error == EPERM) {
            return writeInPlace(target, bytes);
        }
        // The name's own folder is missing, which "File not found" would misstate.
        if (error == ENOENT || error == ENOTDIR) {
            return MakeFailure(FailureNumber::PathNotFound);
        }
        return error != 0 ? FailureFromErrno(error)
                          : MakeFailure(FailureNumber::PathFileAccessError);
    }
    // Returning without commit() removes the new file and leaves the old one as it was.
    const int fd = file.handle();
    if (oldExists && !takeOwnerAndMode(fd, old)) {
        file.cancelWriting();
        return writeInPlace(target, bytes);
    }
    // Written through the descriptor, so that a failure keeps its errno (a full disk is ENOSPC).
    if (auto failure = WriteAll(fd, bytes)) {
        return failure;
    }
    // The content must be on the disk before the name points at it, or a crash right after the
    // rename could leave an empty file under the old name.
    if (::fsync(fd) != 0) {
        return FailureFromErrno(errno);
    }
    errno = 0;
    if (!file.commit()) {
        return errno != 0 ? FailureFromErrno(errno) : MakeFailure(FailureNumber::DeviceIoError);
    }
    // Make the rename itself last; the new content is complete either way, so a failure here
    // is not one worth reporting.
    const FileDescriptor folder(
        ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.isOpen()) {
        ::fsync(folder.get());
    }
    return std::nullopt;
}

} // namespace tamrack
