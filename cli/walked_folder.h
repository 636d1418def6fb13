#pragma once

#include "shared/failure.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include "shared/posix_io.h"
#endif

namespace tamrack {
class SearchedFile;
}

namespace tamrack::cli {

// A path of the program (bytes on POSIX, UTF-8 on Windows) as std::filesystem takes it: a
// narrow path on Windows would be read in the ANSI code page.
std::filesystem::path SystemPath(const std::string& path);

// What an entry of a folder is.
enum class EntryKind { Unknown, Regular, Folder, Link, Other };

struct FolderEntry {
    std::string name;
    EntryKind kind; // of the entry itself, links not followed; Unknown where the listing is silent
};

class WalkedFolder;

// A folder that opened, or the failure met opening it.
struct OpenedFolder {
    std::shared_ptr<const WalkedFolder> folder; // set unless `failure` is
    std::optional<Failure> failure;
};

// What an entry turned out to be, or the failure met looking.
struct EntryLookup {
    EntryKind kind = EntryKind::Unknown;
    std::optional<Failure> failure;
};

// One folder of a walk, held open while the walk is inside it and while a file found in it waits
// to be searched. On POSIX its entries are looked up and opened relative to the open folder, so
// a tree whose paths grow longer than the system takes (PATH_MAX) is still walked and searched;
// on Windows long paths take the "\\?\" form instead, and the folder is its path.
class WalkedFolder {
public:
    // Opens an operand that names a folder, or a symbolic link to one.
    static OpenedFolder Open(const std::string& path);
    // Opens the entry `name` as a folder; a symbolic link is followed only with `followLink`.
    OpenedFolder openChild(const std::string& name, bool followLink) const;

    // Every entry but "." and "..", unsorted. A failure part way keeps what was listed before.
    std::optional<Failure> list(std::vector<FolderEntry>& entries) const;
    // What `name` is: the entry itself, or with `followLink` what a link leads to.
    EntryLookup kindOf(const std::string& name, bool followLink) const;
    // The length of the file `name`, 0 when it cannot be known.
    std::uint64_t sizeOf(const std::string& name) const;
    // True when both are the one folder, reached by two ways.
    bool isSameFolder(const WalkedFolder& other) const;
    // Opens the file `name` of this folder for the search; `path` is its whole path.
    void openFile(SearchedFile& file, const std::string& name, const std::string& path) const;

#ifdef _WIN32
    explicit WalkedFolder(std::string path) : m_path(std::move(path)) {}

private:
    std::string m_path;
#else
    explicit WalkedFolder(FileDescriptor descriptor);

private:
    FileDescriptor m_descriptor;
    std::uint64_t m_device = 0;
    std::uint64_t m_node = 0;
#endif
};

} // namespace tamrack::cli
