#pragma once

#include "walked_folder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamrack::cli {

// One thing to report on in its turn: a file to search, or a failure the walk met.
struct ScanItem {
    std::string path;      // as named or found; "-" is standard input
    std::string shownName; // as printed
    // For a file found by the walk: the open folder it is in, and its name there, through which
    // it is opened (its whole path may be too long to open by).
    std::shared_ptr<const WalkedFolder> folder;
    std::string name;
    bool withPrefix = false;
    // Not empty: nothing to search; this report (without the program's name) goes to the error
    // stream in the item's turn.
    std::string report;
    // The file's length as the walk saw it, for the progress display; 0 when unknown.
    std::uint64_t size = 0;
};

// Turns the FILE operands into the files to search, in the order they are printed.
//
// With `recursive`, an operand that is a folder (or a symbolic link to one) is searched
// through: each folder's entries in bytewise order of their names, a subfolder searched where
// its name falls. Only regular files are searched; devices, FIFOs and sockets inside a folder
// are skipped without being opened. Symbolic links inside a folder are skipped unless
// `followLinks`; then a link to a folder that encloses it is reported once as a loop instead
// of being followed. A folder that cannot be opened or read, and an entry whose kind cannot be
// looked up, are reported in their turn and the walk goes on: nothing is left out silently.
// The walk advances only as far as next() asks, so it holds one folder's names (and one open
// folder) per level, never the whole tree.
//
// Without `recursive` every operand is one file, as before: a folder is refused when it is
// opened.
class FileWalker {
public:
    FileWalker(std::vector<std::string> operands, bool recursive, bool followLinks, bool wantSizes);

    // The next item; false when there are no more.
    bool next(ScanItem& item);

private:
    struct Folder {
        std::shared_ptr<const WalkedFolder> opened;
        std::string path;
        std::vector<FolderEntry> entries;
        std::size_t next = 0;
    };

    // Reads and sorts the entries of a folder that was opened, or of one that failed to; a
    // failure becomes an item. True when `item` was filled.
    bool enterFolder(const std::string& path, OpenedFolder opened, ScanItem& item);
    bool fileItem(const std::string& path, bool withPrefix, ScanItem& item) const;
    bool encloses(const WalkedFolder& folder) const;

    std::vector<std::string> m_operands;
    std::size_t m_nextOperand = 0;
    bool m_recursive;
    bool m_followLinks;
    bool m_wantSizes;
    bool m_severalOperands;
    std::vector<Folder> m_folders; // the folders being walked, outermost first
};

// True when `path` names a folder (or a symbolic link to one).
bool IsFolder(const std::string& path);

// "dir" + "name" -> "dir/name"; a "/" already at the end of `folder` is not doubled.
std::string JoinPath(const std::string& folder, const std::string& name);

} // namespace tamrack::cli
