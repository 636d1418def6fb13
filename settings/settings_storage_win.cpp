// The Windows twin of settings_storage_posix.cpp: the same bounded read and all-or-nothing
// replace over Win32 handles. Paths are UTF-8 here and UTF-16 at the system (see
// shared/native_path.h).

#include "settings_storage.h"

#include "shared/native_path.h"
#include "shared/path_name.h"
#include "shared/searched_file.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <windows.h>

namespace tamrack {

namespace {

// WriteFile counts in 32 bits; a settings file is far below this, but a write never asks for
// more.
constexpr std::size_t MaxWriteSize = std::size_t{1} << 30;

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    HANDLE get() const { return m_handle; }
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // Closes now, so that a failure of the close itself is seen.
    std::optional<Failure> close() {
        if (!isOpen()) {
            return std::nullopt;
        }
        const bool closed = CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE));
        return closed ? std::nullopt : std::optional(FailureFromWindowsError(GetLastError()));
    }

private:
    HANDLE m_handle;
};

std::optional<Failure> lastError() {
    return FailureFromWindowsError(GetLastError());
}

// Writes all of `bytes` at the handle's position, then flushes them to the disk.
std::optional<Failure> writeAllAndFlush(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto piece = static_cast<DWORD>(std::min(bytes.size(), MaxWriteSize));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) {
            return lastError();
        }
        if (written == 0) {
            return MakeFailure(FailureNumber::DiskFull);
        }
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file)) {
        return lastError();
    }
    return std::nullopt;
}

// Writes `bytes` into the file `native` itself (made when missing): written from its start, cut
// to their length, flushed to the disk. Used where a new file cannot take its place: a folder
// that takes no new file, a file with a second name, a symbolic link, whose target is written.
// A crash in the middle leaves the file half written.
std::optional<Failure> writeInPlace(const std::wstring& native, std::string_view bytes) {
    Handle file(CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen()) {
        return lastError();
    }
    if (auto failure = writeAllAndFlush(file.get(), bytes)) {
        return failure;
    }
    if (!SetEndOfFile(file.get()) || !FlushFileBuffers(file.get())) {
        return lastError();
    }
    return file.close();
}

// What is at the name now: nothing, a folder, or a file with its attributes and number of
// names. A symbolic link is looked at itself, not followed.
struct Entry {
    bool exists = false;
    bool folder = false;
    DWORD attributes = 0;
    DWORD links = 0;
};

Entry lookAt(const std::wstring& native) {
    Entry entry;
    Handle file(CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.isOpen() && GetFileInformationByHandle(file.get(), &info)) {
        entry.exists = true;
        entry.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.attributes = info.dwFileAttributes;
        entry.links = info.nNumberOfLinks;
        return entry;
    }
    // A file that another program holds without sharing cannot be opened even for its
    // attributes; the name still says what it is.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        entry.exists = true;
        entry.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.attributes = attributes;
        entry.links = 1;
    }
    return entry;
}

// A new, empty file beside `native` that no one else uses, opened for writing, and its name.
std::pair<HANDLE, std::wstring> createFileBeside(const std::wstring& native, DWORD& error) {
    // A different name at each attempt: the process, the time and the attempt.
    const auto seed = static_cast<std::uint32_t>(GetCurrentProcessId() * 2654435761u) ^
                      static_cast<std::uint32_t>(GetTickCount64());
    for (std::uint32_t attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = native + L"." + std::to_wstring((seed + attempt * 40503u) % 1000000u);
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return {file, std::move(name)};
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return {INVALID_HANDLE_VALUE, {}};
}

// What Explorer shows of a file (hidden, system, archive, not indexed) set again on its
// replacement where the replace did not carry it over, as Wine's ReplaceFileW does not. Nothing
// is lost if this fails: the content is written.
void keepAttributes(const std::wstring& native, DWORD oldAttributes) {
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(native.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & Kept) != (oldAttributes & Kept)) {
        SetFileAttributesW(native.c_str(), (now & ~Kept) | (oldAttributes & Kept));
    }
}

std::optional<Failure> replace(const std::string& path, std::string_view bytes) {
    const std::wstring native = NativePath(path);
    const Entry old = lookAt(native);
    if (old.folder) {
        return MakeFailure(FailureNumber::PathFileAccessError);
    }
    // A file its owner made read-only keeps its content, as on POSIX.
    if (old.exists && (old.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return MakeFailure(FailureNumber::PermissionDenied);
    }
    // A second name for the file would keep the old content under a replace, and a symbolic
    // link would become a plain file: both are written through.
    if (old.exists && (old.links > 1 || (old.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        return writeInPlace(native, bytes);
    }

    DWORD error = 0;
    auto [handle, newName] = createFileBeside(native, error);
    if (handle == INVALID_HANDLE_VALUE) {
        // A folder that takes no new file, where the file itself may still be written.
        if (old.exists && error == ERROR_ACCESS_DENIED) {
            return writeInPlace(native, bytes);
        }
        // The name's own folder is missing (or is a file), which "File not found" would
        // misstate.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_DIRECTORY) {
            return MakeFailure(FailureNumber::PathNotFound);
        }
        return FailureFromWindowsError(error);
    }
    Handle file(handle);
    // Whatever fails from here on, the new file goes and the old one stays as it was.
    const auto dropNewFile = [&newName, &file] {
        file.close();
        DeleteFileW(newName.c_str());
    };
    // The content must be on the disk before the name points at it, or a crash right after the
    // replace could leave an empty file under the old name.
    auto failure = writeAllAndFlush(file.get(), bytes);
    if (!failure) {
        failure = file.close();
    }
    if (failure) {
        dropNewFile();
        return failure;
    }
    if (old.exists) {
        // ReplaceFileW gives the new file the old one's attributes, security and creation time,
        // as the POSIX side keeps owner, group and mode.
        if (ReplaceFileW(native.c_str(), newName.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            keepAttributes(native, old.attributes);
            return std::nullopt;
        }
        const DWORD replaceError = GetLastError();
        // Only the rename of the new file failed, after the old one had gone: the new content is
        // complete, so it takes the name now.
        if (replaceError != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
            dropNewFile();
            return FailureFromWindowsError(replaceError);
        }
    }
    if (!MoveFileExW(newName.c_str(), native.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const auto moveFailure = lastError();
        dropNewFile();
        return moveFailure;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::u16string> DecodeAnsiCodePage(std::string_view bytes) {
    // The system's code page, not the process's: the manifest makes the process's UTF-8. By the
    // locale's number rather than its name, which Wine does not know.
    UINT codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage),
                       sizeof codePage / sizeof(wchar_t)) == 0 ||
        codePage == 0 || codePage == CP_UTF8 || bytes.size() > INT_MAX) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::u16string();
    }
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    if (units <= 0) {
        return std::nullopt;
    }
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, reinterpret_cast<LPWSTR>(text.data()),
                        units);
    return text;
}

std::optional<std::string> ReadSmallRegularFile(const std::string& path,
                                                const RegularFileLimits& limits) {
    // The one reader of files: it opens only a file of a file system, shared, never waiting (a
    // device or a pipe is refused), and reads no further than the length at open.
    try {
        SearchedFile file;
        file.open(path);
        const std::uint64_t length = file.length();
        if (length > limits.most) {
            return std::nullopt;
        }
        if (length > limits.anyContent) {
            std::string tail(limits.tailLength, '\0');
            if (length < tail.size() ||
                file.readAt(length - tail.size(), {reinterpret_cast<std::uint8_t*>(tail.data()),
                                                   tail.size()}) != tail.size() ||
                !limits.tailAccepted(tail)) {
                return std::nullopt;
            }
        }
        std::string bytes(static_cast<std::size_t>(length), '\0');
        std::size_t done = 0;
        while (done < bytes.size()) {
            const std::size_t got = file.read(reinterpret_cast<std::uint8_t*>(bytes.data()) + done,
                                              bytes.size() - done);
            if (got == 0) {
                return std::nullopt;
            }
            done += got;
        }
        return bytes;
    } catch (const FailureError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<Failure> ReplaceFileWhole(const std::string& path, std::string_view bytes) {
    if (auto failure = CheckPathName(path)) {
        return failure;
    }
    try {
        return replace(path, bytes);
    } catch (const FailureError& error) {
        return error.failure();
    }
}

} // namespace tamrack
