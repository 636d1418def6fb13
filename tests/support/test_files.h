#pragma once

// What the tests do to files, on POSIX and on Windows alike: a private folder, a file written
// whole, a sparse file, cutting a file short, a pipe with a writer. Header-only and standard
// library only; each test program that needs it includes it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <winioctl.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tamrack::test_files {

// A new folder under `parent` that no one else uses; the caller removes it.
inline std::filesystem::path MakeFolder(const std::filesystem::path& parent,
                                        const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto path = parent / (prefix + std::to_string(random() % 1'000'000'000));
        if (std::filesystem::create_directory(path)) {
            return path;
        }
    }
    throw std::runtime_error("cannot make a folder under " + parent.string());
}

// Makes (or empties) the file at `path` and writes `bytes` as all of it. Throws when any of it
// cannot be written: a fixture that is not what the test thinks it is would fail the test for
// the wrong reason, or pass it.
inline void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

#ifdef _WIN32

inline std::wstring Wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

// True when the test runs under Wine, which shows most of Windows but not all of it.
inline bool RunsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A file of `length` bytes holding `data` at their offsets and holes elsewhere, where the file
// system keeps holes (NTFS with the file marked sparse). Returns false on a failure.
inline bool WriteSparseFile(const std::string& path, std::uint64_t length,
                            const std::vector<std::pair<std::uint64_t, std::string>>& data) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD ignored = 0;
    // A file system without sparse files refuses this and writes the zeros instead.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    for (const auto& [offset, bytes] : data) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD written = 0;
        ok = ok && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &at) &&
             written == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// True when the file system reports a hole somewhere in the file.
inline bool HolesAreReported(const std::string& path) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    FILE_ALLOCATED_RANGE_BUFFER wanted{};
    wanted.Length = size;
    FILE_ALLOCATED_RANGE_BUFFER ranges[64];
    DWORD returned = 0;
    const bool answered =
        DeviceIoControl(file, FSCTL_QUERY_ALLOCATED_RANGES, &wanted, sizeof wanted, ranges,
                        sizeof ranges, &returned, nullptr) != 0;
    CloseHandle(file);
    std::uint64_t allocated = 0;
    for (DWORD i = 0; i < returned / sizeof ranges[0]; ++i) {
        allocated += static_cast<std::uint64_t>(ranges[i].Length.QuadPart);
    }
    return answered && allocated < static_cast<std::uint64_t>(size.QuadPart);
}

// The bytes the file takes on its disk.
inline std::uint64_t AllocatedBytes(const std::string& path) {
    if (RunsUnderWine()) {
        // Wine gives the length here; its files live on the Linux file system, which keeps the
        // holes that SetEndOfFile leaves.
        return 0;
    }
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(Wide(path).c_str(), &high);
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// Sets the file's length, while others have it open (with sharing, as a reader does).
inline bool Truncate(const std::string& path, std::uint64_t length) {
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(length);
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// A pipe's two descriptors, {read, write}, in binary mode.
inline bool MakePipe(int (&ends)[2]) {
    return ::_pipe(ends, 65536, _O_BINARY) == 0;
}

inline int OpenForTest(const std::string& path, int flags) {
    return ::_wopen(Wide(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

inline int WriteTo(int fd, const std::string& bytes) {
    return ::_write(fd, bytes.data(), static_cast<unsigned>(bytes.size()));
}

inline int CloseFd(int fd) {
    return ::_close(fd);
}

// A device that reads and writes as nothing.
inline const char* const NullDevice = "NUL";

#else

inline bool WriteSparseFile(const std::string& path, std::uint64_t length,
                            const std::vector<std::pair<std::uint64_t, std::string>>& data) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    for (const auto& [offset, bytes] : data) {
        ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(bytes.size());
    }
    ::close(fd);
    return ok;
}

inline bool HolesAreReported(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return hole >= 0 && hole < end;
}

inline std::uint64_t AllocatedBytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_blocks) * 512 : 0;
}

inline bool Truncate(const std::string& path, std::uint64_t length) {
    return ::truncate(path.c_str(), static_cast<off_t>(length)) == 0;
}

inline bool MakePipe(int (&ends)[2]) {
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

inline int OpenForTest(const std::string& path, int flags) {
    return ::open(path.c_str(), flags | O_CLOEXEC, 0600);
}

inline int WriteTo(int fd, const std::string& bytes) {
    return static_cast<int>(::write(fd, bytes.data(), bytes.size()));
}

inline int CloseFd(int fd) {
    return ::close(fd);
}

inline const char* const NullDevice = "/dev/null";

#endif

} // namespace tamrack::test_files
