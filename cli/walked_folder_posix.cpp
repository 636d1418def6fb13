/*
 * Keeps each walked folder as an open directory descriptor and reaches every entry through it with
 * the *at calls, so lookups, child opens and file opens pass only the entry's name. The
 * constructor reads the folder's device and inode once, and isSameFolder compares those two
 * numbers. list reads through a duplicate descriptor, so the held one stays open after the listing
 * is closed. Every failure is returned as a Failure built from errno.
 */
#include "walked_folder.h"

#include "shared/searched_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack::cli {

namespace {

// O_NONBLOCK: a FIFO put in a folder's place between the listing and the open must not hang the
// walk; O_DIRECTORY refuses it at once anyway.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Maps a full stat mode, as fstatat gives it; here the kind is always known, so this never answers
// Unknown.
EntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return EntryKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::Folder;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::Link;
    }
    return EntryKind::Other;
}

// File systems that leave d_type unfilled give DT_UNKNOWN, which becomes Unknown for kindOf to
// settle later.
EntryKind kindOfListing(unsigned char type) {
    switch (type) {
    case DT_REG:
        return EntryKind::Regular;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
        return EntryKind::Link;
    case DT_UNKNOWN:
        return EntryKind::Unknown;
    default:
        return EntryKind::Other;
    }
}

OpenedFolder openedFrom(int fd) {
    // errno is read here, straight after the failed open or openat, before any other call can
    // change it.
    if (fd < 0) {
        return {nullptr, FailureFromErrno(errno)};
    }
    return {std::make_shared<const WalkedFolder>(FileDescriptor(fd)), std::nullopt};
}

} // namespace

std::filesystem::path SystemPath(const std::string& path) {
    return std::filesystem::path(path);
}

WalkedFolder::WalkedFolder(FileDescriptor descriptor) : m_descriptor(std::move(descriptor)) {
    struct stat info {};
    // When fstat fails, device and node stay 0.
    if (::fstat(m_descriptor.get(), &info) == 0) {
        m_device = static_cast<std::uint64_t>(info.st_dev);
        m_node = static_cast<std::uint64_t>(info.st_ino);
    }
}

OpenedFolder WalkedFolder::Open(const std::string& path) {
    return openedFrom(::open(path.c_str(), FolderFlags));
}

OpenedFolder WalkedFolder::openChild(const std::string& name, bool followLink) const {
    // Without followLink, O_NOFOLLOW makes openat fail on a link instead of opening its target;
    // O_DIRECTORY still refuses anything that is not a folder.
    return openedFrom(
        ::openat(m_descriptor.get(), name.c_str(), FolderFlags | (followLink ? 0 : O_NOFOLLOW)));
}

std::optional<Failure> WalkedFolder::list(std::vector<FolderEntry>& entries) const {
    // The listing reads through a descriptor of its own, which closedir closes; the folder's
    // stays open for the lookups and opens that follow.
    const int listed = ::fcntl(m_descriptor.get(), F_DUPFD_CLOEXEC, 0);
    // On success fdopendir owns `listed`, and closedir closes it.
    DIR* const folder = listed < 0 ? nullptr : ::fdopendir(listed);
    if (folder == nullptr) {
        // errno is saved first, since close may overwrite it.
        const int error = errno;
        if (listed >= 0) {
            ::close(listed);
        }
        return FailureFromErrno(error);
    }
    std::optional<Failure> failure;
    for (;;) {
        // readdir returns null both at the end and on failure; clearing errno first tells the two
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (entry == nullptr) {
            if (errno != 0) {
                failure = FailureFromErrno(errno);
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        entries.push_back({entry->d_name, kindOfListing(entry->d_type)});
    }
    ::closedir(folder);
    return failure;
}

EntryLookup WalkedFolder::kindOf(const std::string& name, bool followLink) const {
    struct stat info {};
    // Flags 0 follow a link to what it leads to.
    if (::fstatat(m_descriptor.get(), name.c_str(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) !=
        0) {
        return {EntryKind::Unknown, FailureFromErrno(errno)};
    }
    return {kindOfMode(info.st_mode), std::nullopt};
}

std::uint64_t WalkedFolder::sizeOf(const std::string& name) const {
    struct stat info {};
    // Links are always followed here, and any failure gives 0.
    if (::fstatat(m_descriptor.get(), name.c_str(), &info, 0) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

bool WalkedFolder::isSameFolder(const WalkedFolder& other) const {
    return m_device == other.m_device && m_node == other.m_node;
}

// The whole path goes unused: the name is opened relative to this folder's descriptor.
void WalkedFolder::openFile(SearchedFile& file, const std::string& name, const std::string&) const {
    file.openInFolder(m_descriptor.get(), name);
}

} // namespace tamrack::cli
