// The Windows twin of searched_file_posix.cpp: the same reader over Win32 handles. The handle of
// a named file lives in a C runtime descriptor, so that the class and its callers (the command
// line's streams) speak of descriptors on both systems.

#include "searched_file.h"

#include "failure.h"
#include "native_path.h"
#include "path_name.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <windows.h>
#include <winioctl.h>

namespace tamrack {

namespace {

// ReadFile counts in 32 bits; a piece never asks for more than this.
constexpr std::size_t MaxReadSize = std::size_t{1} << 30;

// Others may go on reading, writing, renaming and deleting the file while it is searched, as
// they may on POSIX: Tamrack must never stand in the way of the program that owns the file.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// True for a file of a file system: not a folder, console, NUL, COM port, pipe or raw disk.
// GetFileType alone says "disk" for a raw disk or volume too, so the file system must also
// answer for the handle as a file.
bool isRegularFile(HANDLE handle) {
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return false;
    }
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)) {
        return false;
    }
    return !standard.Directory &&
           (basic.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

std::uint64_t currentLength(HANDLE handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        ThrowWindowsError(GetLastError());
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Closes the handle unless it has been handed on.
class HandleOwner {
public:
    explicit HandleOwner(HANDLE handle) : m_handle(handle) {}
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    ~HandleOwner() {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
        }
    }
    HANDLE get() const { return m_handle; }
    HANDLE release() { return std::exchange(m_handle, INVALID_HANDLE_VALUE); }

private:
    HANDLE m_handle;
};

// Opens `path` with the sharing above. A folder opens too (backup semantics), so that it is
// refused as not being a file, as on POSIX, rather than failing as "access denied".
HANDLE openShared(const std::string& path, DWORD access) {
    ThrowIfFailed(CheckPathName(path));
    const std::wstring native = NativePath(path);
    const HANDLE handle =
        CreateFileW(native.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowWindowsError(GetLastError());
    }
    return handle;
}

// True for a name the system takes as a device wherever it stands (CON, NUL, COM1, C:\nul) or
// one written in the device namespace (\\.\PhysicalDrive0): its full form is \\.\ and the
// device's name, with no folder after it. A pipe (\\.\pipe\name) is not one of them.
bool namesDevice(const std::string& path) {
    const std::wstring native = NativePath(path);
    const DWORD needed = GetFullPathNameW(native.c_str(), 0, nullptr, nullptr);
    std::wstring full(needed, L'\0');
    const DWORD written =
        needed == 0 ? 0 : GetFullPathNameW(native.c_str(), needed, full.data(), nullptr);
    full.resize(written < needed ? written : 0);
    return full.rfind(L"\\\\.\\", 0) == 0 && full.find(L'\\', 4) == std::wstring::npos;
}

// Opens a file for reading only, as a C runtime descriptor that owns the file's handle. Only a
// file of a file system opens (see isRegularFile); `length` receives its length at open.
int openRegularFile(const std::string& path, std::uint64_t& length) {
    // A device is refused by its name, as it is on POSIX by its type: whether it opens at all
    // depends on what is attached (CON without a console fails as an invalid handle), and
    // opening one may have effects of its own.
    if (namesDevice(path)) {
        ThrowFailure(FailureNumber::PathFileAccessError);
    }
    // Opening a pipe never waits: a pipe without a free instance fails at once.
    HandleOwner file(openShared(path, GENERIC_READ));
    if (!isRegularFile(file.get())) {
        ThrowFailure(FailureNumber::PathFileAccessError);
    }
    const std::uint64_t size = currentLength(file.get());
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        ThrowFailure(FailureNumber::TooManyFiles);
    }
    file.release();
    length = size;
    return fd;
}

} // namespace

std::uint64_t SearchedFile::LengthByName(const std::string& path) {
    ThrowIfFailed(CheckPathName(path));
    const std::wstring native = NativePath(path);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &info)) {
        ThrowWindowsError(GetLastError());
    }
    return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

void SearchedFile::open(const std::string& path) {
    close();
    m_fd = openRegularFile(path, m_length);
    m_owned = true;
    readOnWhenLengthIsZero();
}

std::optional<FileIdentity> SearchedFile::IdentityOf(int fd) {
    const HANDLE handle = fd < 0 ? INVALID_HANDLE_VALUE : handleOf(fd);
    // Only a file of a file system can be both: a console that is standard input and output at
    // once is an ordinary way to type into a filter.
    if (handle == INVALID_HANDLE_VALUE || !isRegularFile(handle)) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return std::nullopt;
    }
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

bool SearchedFile::isSameFileAs(const std::optional<FileIdentity>& output) const {
    return m_fd >= 0 && output && IdentityOf(m_fd) == output;
}

std::size_t SearchedFile::readPieceAt(std::uint64_t byteOffset, std::uint8_t* into,
                                      std::size_t byteCount) {
    // A read at an offset of its own, as pread: the handle's file pointer plays no part.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(byteOffset);
    at.OffsetHigh = static_cast<DWORD>(byteOffset >> 32);
    DWORD got = 0;
    if (!ReadFile(handleOf(m_fd), into, static_cast<DWORD>(std::min(byteCount, MaxReadSize)), &got,
                  &at)) {
        const DWORD error = GetLastError();
        if (error != ERROR_HANDLE_EOF) {
            ThrowWindowsError(error);
        }
        return 0;
    }
    return got;
}

void SearchedFile::locateData() {
    // Only what the file system reports as unallocated inside the length at open is given as
    // zeros; everything else is read, so a byte that is not in the file is never searched.
    m_zeroEnd = m_offset;
    m_dataEnd = m_offset;
    const HANDLE handle = handleOf(m_fd);
    FILE_ALLOCATED_RANGE_BUFFER wanted{};
    wanted.FileOffset.QuadPart = static_cast<LONGLONG>(m_offset);
    wanted.Length.QuadPart = static_cast<LONGLONG>(m_length - m_offset);
    FILE_ALLOCATED_RANGE_BUFFER first{};
    DWORD returned = 0;
    // One range is enough: the next call starts where it ends. More of them is no failure.
    const BOOL answered = DeviceIoControl(handle, FSCTL_QUERY_ALLOCATED_RANGES, &wanted,
                                          sizeof wanted, &first, sizeof first, &returned, nullptr);
    if (!answered && GetLastError() != ERROR_MORE_DATA) {
        // A file system that does not know sparse files (FAT, a share, Wine): read what is there.
        m_dataEnd = m_length;
        return;
    }
    if (returned < sizeof first) {
        // Nothing allocated from here on: a hole up to the end of the file, or the file has
        // shrunk to here or below.
        const std::uint64_t size = currentLength(handle);
        if (size <= m_offset) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
        m_zeroEnd = std::min(size, m_length);
        return;
    }
    const auto start = static_cast<std::uint64_t>(first.FileOffset.QuadPart);
    const std::uint64_t end = start + static_cast<std::uint64_t>(first.Length.QuadPart);
    if (start > m_offset) {
        m_zeroEnd = std::min(start, m_length);
    } else {
        // A range that ends at or before the offset would be a wrong answer: read the rest.
        m_dataEnd = end > m_offset ? std::min(end, m_length) : m_length;
    }
}

std::size_t SearchedFile::readStream(std::uint8_t* into, std::size_t maxBytes) {
    const HANDLE handle = handleOf(m_fd);
    if (handle == INVALID_HANDLE_VALUE) {
        ThrowFailure(FailureNumber::BadFileName);
    }
    DWORD got = 0;
    if (!ReadFile(handle, into, static_cast<DWORD>(std::min(maxBytes, MaxReadSize)), &got,
                  nullptr)) {
        const DWORD error = GetLastError();
        // The writer of a pipe has closed its end: the stream's ordinary end.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
            return 0;
        }
        ThrowWindowsError(error);
    }
    m_offset += got;
    return got;
}

void SearchedFile::closeDescriptor(int fd) noexcept {
    ::_close(fd);
}

void SearchedFile::DeleteEmptyFile(const std::string& path) {
    // The check and the deletion go through one handle, so the file looked at is the file
    // deleted, whatever takes its name meanwhile.
    HandleOwner file(openShared(path, DELETE | FILE_READ_ATTRIBUTES));
    if (!isRegularFile(file.get()) || currentLength(file.get()) != 0) {
        ThrowFailure(FailureNumber::PathFileAccessError);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
        ThrowWindowsError(GetLastError());
    }
}

} // namespace tamrack
