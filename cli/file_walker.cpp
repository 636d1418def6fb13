#include "file_walker.h"

#include "shared/failure.h"

#include <algorithm>
#include <system_error>

namespace tamrack::cli {

namespace fs = std::filesystem;

namespace {

// std::filesystem speaks the system's own encoding: bytes on POSIX, UTF-16 on Windows, where the
// program's paths are UTF-8 (a narrow path there would be read in the ANSI code page).
fs::path systemPath(const std::string& path) {
#ifdef _WIN32
    return fs::path(std::u8string(path.begin(), path.end()));
#else
    return fs::path(path);
#endif
}

std::string programName(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

} // namespace

namespace {

std::string failureReport(const std::string& name, const std::error_code& error) {
    return name + ": " + ErrorReportText(FailureFromErrno(error.value()));
}

} // namespace

bool IsFolder(const std::string& path) {
    std::error_code ignored;
    return fs::is_directory(systemPath(path), ignored);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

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
        const auto size = fs::file_size(systemPath(path), ignored);
        item.size = ignored ? 0 : static_cast<std::uint64_t>(size);
    }
    return true;
}

bool FileWalker::enterFolder(const std::string& path, ScanItem& item) {
    Folder folder;
    folder.path = path;
    std::error_code error;
    // std::filesystem reports each entry's own type from the folder listing itself on Linux,
    // so walking a tree costs no stat per file unless links are followed.
    fs::directory_iterator it(systemPath(path), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        folder.entries.push_back(
            {programName(it->path().filename()), typeError ? fs::file_type::unknown : type});
    }
    if (error) {
        // What was listed before a failure part way is still searched; the failure is reported
        // first, in the folder's turn.
        item = ScanItem{};
        item.shownName = path;
        item.report = failureReport(path, error);
    }
    std::sort(folder.entries.begin(), folder.entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    m_folders.push_back(std::move(folder));
    return static_cast<bool>(error);
}

bool FileWalker::encloses(const std::string& folder) const {
    for (const Folder& outer : m_folders) {
        std::error_code ignored;
        if (fs::equivalent(systemPath(outer.path), systemPath(folder), ignored)) {
            return true;
        }
    }
    return false;
}

bool FileWalker::next(ScanItem& item) {
    for (;;) {
        if (m_folders.empty()) {
            if (m_nextOperand == m_operands.size()) {
                return false;
            }
            const std::string& operand = m_operands[m_nextOperand++];
            std::error_code error;
            // An operand that is a link to a folder is followed even without -L, as the user
            // named it.
            if (m_recursive && operand != "-" && fs::is_directory(systemPath(operand), error)) {
                if (enterFolder(operand, item)) {
                    return true;
                }
                continue;
            }
            return fileItem(operand, m_severalOperands, item);
        }
        Folder& folder = m_folders.back();
        if (folder.next == folder.entries.size()) {
            m_folders.pop_back();
            continue;
        }
        const Entry& entry = folder.entries[folder.next++];
        const std::string path = JoinPath(folder.path, entry.name);
        fs::file_type type = entry.type;
        if (type == fs::file_type::symlink) {
            if (!m_followLinks) {
                continue;
            }
            std::error_code error;
            type = fs::status(systemPath(path), error).type();
            if (error) {
                // A link to nothing, or a chain of links without end.
                item = ScanItem{};
                item.shownName = path;
                item.report = failureReport(path, error);
                return true;
            }
            if (type == fs::file_type::directory && encloses(path)) {
                item = ScanItem{};
                item.shownName = path;
                item.report = path + ": symbolic link loop, not followed";
                return true;
            }
        } else if (type == fs::file_type::unknown) {
            // A file system that does not give types in its listing.
            std::error_code error;
            type = fs::symlink_status(systemPath(path), error).type();
            if (type == fs::file_type::symlink) {
                --folder.next;
                folder.entries[folder.next].type = type;
                continue;
            }
        }
        if (type == fs::file_type::directory) {
            if (enterFolder(path, item)) {
                return true;
            }
            continue;
        }
        if (type == fs::file_type::regular) {
            return fileItem(path, true, item);
        }
        // Devices, FIFOs and sockets are never opened: a read could block or have effects.
    }
}

} // namespace tamrack::cli
