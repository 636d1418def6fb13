#include "browse_dialog/posix_file_system_source.h"

#include "browse_dialog/mount_table.h"
#include "browse_dialog/platform_file_system_source.h"
#include "shared/ui/path_text.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

// The failure for a volume that cannot be opened: refused access keeps its own number, anything
// else means the device is not there to be read.
Failure volumeFailure(int errnoValue) {
    if (errnoValue == EACCES || errnoValue == EPERM) {
        return MakeFailure(FailureNumber::PermissionDenied);
    }
    return MakeFailure(FailureNumber::DeviceUnavailable);
}

// Where the current folder was, once it has been deleted: getcwd then fails, but Linux still
// names it, marked " (deleted)". Empty where that is not known. Its volume is what counts.
QByteArray goneFolder() {
    char target[4096];
    const ssize_t got = ::readlink("/proc/self/cwd", target, sizeof target);
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof target || target[0] != '/') {
        return {};
    }
    QByteArray folder(target, static_cast<qsizetype>(got));
    const QByteArray mark(" (deleted)");
    if (folder.endsWith(mark)) {
        folder.chop(mark.size());
    }
    return folder;
}

} // namespace

PosixFileSystemSource::PosixFileSystemSource(QByteArray mountTable)
    : m_mountTable(std::move(mountTable)) {}

QList<Volume> PosixFileSystemSource::volumes() const {
    return ReadMountTable(m_mountTable);
}

QString PosixFileSystemSource::currentFolder() const {
    // QDir::currentPath would replace each byte of the name that is not UTF-8.
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            return PathFromBytes(goneFolder());
        }
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return PathFromBytes(QByteArrayView(folder.data(), static_cast<qsizetype>(folder.size())));
}

FolderResult PosixFileSystemSource::openVolume(const Volume& volume) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(PathToBytes(volume.root).constData()));
    if (!dir) {
        return {QString(), volumeFailure(errno)};
    }
    return {volume.root, std::nullopt};
}

ListingResult PosixFileSystemSource::listFolder(const QString& folder, EntryKind kind) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(PathToBytes(folder).constData()));
    if (!dir) {
        return {QStringList(), FailureFromErrno(errno)};
    }
    const int dirFd = dirfd(dir.get());
    const bool wantFolders = kind == EntryKind::Folders;
    QStringList names;
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        bool isFolder = entry->d_type == DT_DIR;
        bool isFile = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(dirFd, name, &info, 0) != 0) {
                continue; // a dangling link: nothing to open
            }
            isFolder = S_ISDIR(info.st_mode);
            isFile = S_ISREG(info.st_mode);
        }
        if (wantFolders ? isFolder : isFile) {
            names.push_back(PathFromBytes(name));
        }
        errno = 0;
    }
    if (errno != 0) {
        return {QStringList(), FailureFromErrno(errno)};
    }
    SortNamesForListing(names);
    return {names, std::nullopt};
}

std::unique_ptr<FileSystemSource> MakePlatformFileSystemSource() {
    return std::make_unique<PosixFileSystemSource>();
}

} // namespace tamrack
