/*
 * Builds the list of browsable volumes from a mount table read with setmntent and getmntent_r.
 * Each entry is filtered in turn. An entry is dropped when its mount point is not absolute, when
 * its type is a pseudo file system, or when it sits at or under /dev, /proc or /sys. A local mount
 * point must also stat as a folder. An entry whose mount point is already listed replaces the
 * earlier one in place. Then "/" is added when absent, and the result is sorted by root.
 */
#include "browse_dialog/mount_table.h"

#include "shared/ui/path_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

#include <mntent.h>
#include <sys/stat.h>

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
    // The type must equal a listed name exactly, so "cgroup2" needs its own entry; nothing here
    // matches by prefix.
    return std::find(std::begin(pseudo), std::end(pseudo), type) != std::end(pseudo);
}

// The kernel's own folders hold interfaces, whatever is mounted there (/dev/shm, /sys/fs/cgroup
// are often tmpfs).
bool isKernelFolder(const char* mountPoint) {
    for (const std::string_view folder : {"/dev", "/proc", "/sys"}) {
        const std::string_view point(mountPoint);
        // Matches on a whole path component: "/dev" and "/dev/shm" are kernel folders, while
        // "/devices" only shares the first four characters and is kept.
        if (point.substr(0, folder.size()) == folder &&
            (point.size() == folder.size() || point[folder.size()] == '/')) {
            return true;
        }
    }
    return false;
}

// Lets unique_ptr close the stream from setmntent with endmntent; it is only called when setmntent
// returned a stream.
struct TableCloser {
    void operator()(FILE* table) const { endmntent(table); }
};

Volume rootVolume() {
    const QString root = QStringLiteral("/");
    return Volume{root, root, root, {}, {}, false};
}

} // namespace

bool IsNetworkFileSystem(const QByteArray& type, const QByteArray& device) {
    static const QByteArray network[] = {
        "nfs",           "nfs4",   "cifs",        "smb3",           "smbfs",
        "ncpfs",         "9p",     "afs",         "ceph",           "coda",
        "glusterfs",     "lustre", "sshfs",       "fuse.sshfs",     "fuse.s3fs",
        "fuse.rclone",   "davfs",  "fuse.davfs2", "fuse.glusterfs", "fuse.cephfs",
        "fuse.curlftpfs"};
    if (std::find(std::begin(network), std::end(network), type) != std::end(network)) {
        return true;
    }
    // "//server/share" is a share on another machine, whatever driver mounts it.
    return device.startsWith("//");
}

QList<Volume> ReadMountTable(const QByteArray& tablePath) {
    QList<Volume> result;
    const std::unique_ptr<FILE, TableCloser> table(setmntent(tablePath.constData(), "r"));
    if (table) {
        mntent entry{};
        char buffer[4096];
        // The strings in entry point into buffer, which the next call reuses, so each is copied
        // into a QByteArray or QString before the loop goes on.
        while (getmntent_r(table.get(), &entry, buffer, sizeof buffer) != nullptr) {
            const QByteArray type(entry.mnt_type);
            if (entry.mnt_dir[0] != '/' || isPseudoFileSystem(type) ||
                isKernelFolder(entry.mnt_dir)) {
                continue;
            }
            const QByteArray device(entry.mnt_fsname);
            const bool network = IsNetworkFileSystem(type, device);
            struct stat info {};
            // Only a local mount is stat'ed, and it is skipped when its mount point is gone or is
            // no folder; a network mount is kept without being touched.
            if (!network && (::stat(entry.mnt_dir, &info) != 0 || !S_ISDIR(info.st_mode))) {
                continue;
            }
            const QString root = PathFromBytes(entry.mnt_dir);
            Volume volume{root, root, root, type, PathFromBytes(device), network};
            const auto known = std::find_if(result.begin(), result.end(),
                                            [&](const Volume& v) { return v.root == root; });
            if (known != result.end()) {
                *known = std::move(volume); // mounted later, on top of the earlier one
            } else {
                result.push_back(std::move(volume));
            }
        }
    }
    if (std::none_of(result.cbegin(), result.cend(),
                     [](const Volume& v) { return v.root == QLatin1String("/"); })) {
        result.push_back(rootVolume());
    }
    // "/" sorts first of all absolute paths.
    std::sort(result.begin(), result.end(),
              [](const Volume& a, const Volume& b) { return a.root < b.root; });
    return result;
}

} // namespace tamrack
