// The Windows twin of walked_folder_posix.cpp: a folder is its path, and every entry is reached
// by its whole path, which the reader gives the "\\?\" form when it is long.

#include "walked_folder.h"

#include "shared/searched_file.h"

#include <filesystem>
#include <system_error>
#include <windows.h>

namespace tamrack::cli {

namespace fs = std::filesystem;

namespace {

// Turns a path back into the program's UTF-8 string, undoing what SystemPath does.
std::string programName(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string childPath(const std::string& folder, const std::string& name) {
    // Adds '/' only when the folder has no trailing separator: "C:\" and "a" give "C:\a", while
    // "C:\x" and "a" give "C:\x/a".
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        return folder + name;
    }
    return folder + "/" + name;
}

EntryKind kindOfType(fs::file_type type) {
    switch (type) {
    case fs::file_type::regular:
        return EntryKind::Regular;
    case fs::file_type::directory:
        return EntryKind::Folder;
    case fs::file_type::symlink:
        return EntryKind::Link;
    default:
        return EntryKind::Other;
    }
}

// The C runtime's calls underneath report errno values, the Win32 ones system error codes.
Failure failureOf(const std::error_code& error) {
    // Errors in the system category carry Win32 codes, which need their own translation.
    if (error.category() == std::system_category()) {
        return FailureFromWindowsError(static_cast<std::uint32_t>(error.value()));
    }
    return FailureFromErrno(error.value());
}

} // namespace

fs::path SystemPath(const std::string& path) {
    return fs::path(std::u8string(path.begin(), path.end()));
}

// Nothing is opened here, so this never fails; a missing folder shows up later, in list or kindOf.
OpenedFolder WalkedFolder::Open(const std::string& path) {
    return {std::make_shared<const WalkedFolder>(path), std::nullopt};
}

OpenedFolder WalkedFolder::openChild(const std::string& name, bool followLink) const {
    // A path holds nothing open, so the child is checked by its kind; an entry that is not a
    // folder fails with ERROR_DIRECTORY, as O_DIRECTORY refuses it on POSIX.
    const EntryLookup lookup = kindOf(name, followLink);
    if (lookup.failure) {
        return {nullptr, lookup.failure};
    }
    if (lookup.kind != EntryKind::Folder) {
        return {nullptr, FailureFromWindowsError(ERROR_DIRECTORY)};
    }
    return {std::make_shared<const WalkedFolder>(childPath(m_path, name)), std::nullopt};
}

std::optional<Failure> WalkedFolder::list(std::vector<FolderEntry>& entries) const {
    std::error_code error;
    fs::directory_iterator it(SystemPath(m_path), error);
    // increment with an error code ends the loop on a failure, and the entries already pushed are
    // kept.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // symlink_status does not follow links; a failure here marks only this entry Unknown
        // instead of failing the listing.
        const fs::file_type type = it->symlink_status(typeError).type();
        entries.push_back({programName(it->path().filename()),
                           typeError ? EntryKind::Unknown : kindOfType(type)});
    }
    if (error) {
        return failureOf(error);
    }
    return std::nullopt;
}

EntryLookup WalkedFolder::kindOf(const std::string& name, bool followLink) const {
    std::error_code error;
    const fs::path path = SystemPath(childPath(m_path, name));
    const fs::file_status status =
        followLink ? fs::status(path, error) : fs::symlink_status(path, error);
    if (error) {
        return {EntryKind::Unknown, failureOf(error)};
    }
    return {kindOfType(status.type()), std::nullopt};
}

std::uint64_t WalkedFolder::sizeOf(const std::string& name) const {
    std::error_code error;
    const auto size = fs::file_size(SystemPath(childPath(m_path, name)), error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

bool WalkedFolder::isSameFolder(const WalkedFolder& other) const {
    std::error_code ignored;
    // When equivalent reports an error, such as a path that no longer exists, the two count as
    // different folders.
    return fs::equivalent(SystemPath(m_path), SystemPath(other.m_path), ignored);
}

// The entry name goes unused: the file is opened by its whole path.
void WalkedFolder::openFile(SearchedFile& file, const std::string&, const std::string& path) const {
    file.open(path);
}

} // namespace tamrack::cli
