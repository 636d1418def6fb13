#include "posix_file_system_source.h"

#include "shared/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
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

// File systems that hold no files a person would search: kernel interfaces and the like.
bool isPseudoFileSystem(const QByteArray& type) {
    static const QByteArray pseudo[] = {
        "proc",        "sysfs",   "cgroup",    "cgroup2",    "devpts",      "devtmpfs",
        "mqueue",      "debugfs", "tracefs",   "securityfs", "pstore",      "bpf",
        "configfs",    "fusectl", "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs",
        "rpc_pipefs",  "nsfs",    "selinuxfs", "ramfs",      "nfsd",        "fuse.gvfsd-fuse",
        "fuse.portal", "squashfs"};
    return std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo);
}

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

} // namespace

QList<Volume> PosixFileSystemSource::volumes() const {
    QList<Volume> result;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || isPseudoFileSystem(storage.fileSystemType())) {
            continue;
        }
        const QString root = storage.rootPath();
        // Containers mount single files (/etc/hosts) too; only a folder can be opened.
        if (!QFileInfo(root).isDir()) {
            continue;
        }
        const bool known = std::any_of(result.cbegin(), result.cend(),
                                       [&](const Volume& volume) { return volume.root == root; });
        if (!known) {
            result.push_back(Volume{root, root, root});
        }
    }
    std::sort(result.begin(), result.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return result;
}

QString PosixFileSystemSource::currentFolder() const {
    // QDir::currentPath would replace each byte of the name that is not UTF-8.
    std::string folder(256, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            return QString();
        }
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return PathFromBytes(QByteArrayView(folder.data(), static_cast<qsizetype>(folder.size())));
}

FolderResult PosixFileSystemSource::openVolume(const QString& designation) {
    const QList<Volume> mounted = volumes();
    const auto volume = std::find_if(mounted.cbegin(), mounted.cend(),
                                     [&](const Volume& v) { return v.designation == designation; });
    if (volume == mounted.cend()) {
        return {QString(), MakeFailure(FailureNumber::DeviceUnavailable)};
    }
    const std::unique_ptr<DIR, DirCloser> dir(opendir(PathToBytes(volume->root).constData()));
    if (!dir) {
        return {QString(), volumeFailure(errno)};
    }
    return {volume->root, std::nullopt};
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

} // namespace tamrack

#include "browse_dialog/platform_file_system_source.h"

namespace tamrack {

std::unique_ptr<FileSystemSource> MakePlatformFileSystemSource() {
    return std::make_unique<PosixFileSystemSource>();
}

} // namespace tamrack
