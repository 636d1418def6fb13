/*
 * Walks the operands in order and, with recursion, descends depth-first through folders, handing
 * out one ScanItem at a time. Each item is either a file to open or a report of a failure, shown
 * in its turn. Each entered folder is listed once, its entries sorted by name, and pushed on
 * m_folders. next() reads the top folder's entries and pops that folder when they run out. Links
 * are skipped unless followed, and a followed link back to any folder on the stack is reported as
 * a loop.
 */
#include "file_walker.h"

#include "shared/failure.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tamrack::cli {

namespace fs = std::filesystem;

namespace {

std::string failureReport(const std::string& name, const Failure& failure) {
    return name + ": " + ErrorReportText(failure);
}

// Resets the item, so it carries only a name and a report; the scan turns such an item into a
// failed outcome without opening anything.
void reportItem(const std::string& path, std::string report, ScanItem& item) {
    item = ScanItem{};
    item.shownName = path;
    item.report = std::move(report);
}

} // namespace

bool IsFolder(const std::string& path) {
    // Any error, such as a missing path, counts as not a folder.
    std::error_code ignored;
    return fs::is_directory(SystemPath(path), ignored);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "a" and "b" give "a/b"; "a/" gives "a/b" too, without a doubled slash.
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// Operand names prefix match lines only when several operands are given; files found inside
// folders always get the prefix.
FileWalker::FileWalker(std::vector<std::string> operands, bool recursive, bool followLinks,
                       bool wantSizes)
    : m_operands(std::move(operands)), m_recursive(recursive), m_followLinks(followLinks),
      m_wantSizes(wantSizes), m_severalOperands(m_operands.size() > 1) {}

bool FileWalker::fileItem(const std::string& path, bool withPrefix, ScanItem& item) const {
    item = ScanItem{};
    item.path = path;
    item.shownName = path;
    item.withPrefix = withPrefix;
    if (m_wantSizes && path != "-") {
        std::error_code ignored;
        const auto size = fs::file_size(SystemPath(path), ignored);
        // A size that cannot be read counts as 0; standard input gets none.
        item.size = ignored ? 0 : static_cast<std::uint64_t>(size);
    }
    return true;
}

// Returns true when the item now holds a report to hand out at once. A folder that fails to open
// is not pushed. A folder whose listing fails part way is pushed with the entries it got, so the
// next call continues inside it.
bool FileWalker::enterFolder(const std::string& path, OpenedFolder opened, ScanItem& item) {
    if (opened.failure) {
        reportItem(path, failureReport(path, *opened.failure), item);
        return true;
    }
    Folder folder;
    folder.opened = std::move(opened.folder);
    folder.path = path;
    const std::optional<Failure> failure = folder.opened->list(folder.entries);
    if (failure) {
        // What was listed before a failure part way is still searched; the failure is reported
        // first, in the folder's turn.
        reportItem(path, failureReport(path, *failure), item);
    }
    // Sorting by byte-wise name makes the walk order independent of the listing's order.
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    m_folders.push_back(std::move(folder));
    return failure.has_value();
}

bool FileWalker::encloses(const WalkedFolder& folder) const {
    // m_folders holds the chain of folders being walked, so this finds a link back to any of them.
    return std::any_of(m_folders.begin(), m_folders.end(),
                       [&](const Folder& outer) { return outer.opened->isSameFolder(folder); });
}

bool FileWalker::next(ScanItem& item) {
    for (;;) {
        if (m_folders.empty()) {
            if (m_nextOperand == m_operands.size()) {
                return false;
            }
            const std::string& operand = m_operands[m_nextOperand++];
            // An operand that is a link to a folder is followed even without -L, as the user
            // named it.
            if (m_recursive && operand != "-" && IsFolder(operand)) {
                if (enterFolder(operand, WalkedFolder::Open(operand), item)) {
                    return true;
                }
                continue;
            }
            return fileItem(operand, m_severalOperands, item);
        }
        Folder& folder = m_folders.back();
        // A finished folder is popped, and its parent's walk resumes.
        if (folder.next == folder.entries.size()) {
            m_folders.pop_back();
            continue;
        }
        const FolderEntry& entry = folder.entries[folder.next++];
        // Copied out because enterFolder below pushes onto m_folders; `folder` and `entry` are not
        // used after that.
        const std::shared_ptr<const WalkedFolder> opened = folder.opened;
        const std::string name = entry.name;
        const std::string path = JoinPath(folder.path, name);
        EntryKind kind = entry.kind;
        if (kind == EntryKind::Unknown) {
            // A file system that gives no kinds in its listing, or one the listing could not
            // look up (a folder that may be listed but not entered).
            const EntryLookup lookup = opened->kindOf(name, false);
            if (lookup.failure) {
                reportItem(path, failureReport(path, *lookup.failure), item);
                return true;
            }
            kind = lookup.kind;
        }
        const bool isLink = kind == EntryKind::Link;
        if (isLink) {
            // Without following, links are skipped silently, whatever they point to.
            if (!m_followLinks) {
                continue;
            }
            const EntryLookup lookup = opened->kindOf(name, true);
            if (lookup.failure) {
                // A link to nothing, or a chain of links without end.
                reportItem(path, failureReport(path, *lookup.failure), item);
                return true;
            }
            kind = lookup.kind;
        }
        if (kind == EntryKind::Folder) {
            OpenedFolder child = opened->openChild(name, isLink);
            // Only a followed link can lead back to an enclosing folder, so only links are
            // checked.
            if (isLink && child.folder && encloses(*child.folder)) {
                reportItem(path, path + ": symbolic link loop, not followed", item);
                return true;
            }
            if (enterFolder(path, std::move(child), item)) {
                return true;
            }
            continue;
        }
        if (kind == EntryKind::Regular) {
            item = ScanItem{};
            item.path = path;
            item.shownName = path;
            // The folder handle and entry name let the scan open the file relative to its folder.
            item.folder = opened;
            item.name = name;
            item.withPrefix = true;
            item.size = m_wantSizes ? opened->sizeOf(name) : 0;
            return true;
        }
        // Devices, FIFOs and sockets are never opened: a read could block or have effects.
    }
}

} // namespace tamrack::cli
