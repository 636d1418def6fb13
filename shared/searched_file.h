#pragma once

#include "search/chunked_scan.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tamrack {

// Which file an open descriptor is (device and inode; volume and file index on Windows), so
// that the command line can tell whether its output is a file it searches.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file being searched, read from its start to its end in pieces: the one reader that the
// window and the command-line scanner share. It is only ever opened for reading: Tamrack never
// writes to a searched file. Every failure is thrown as FailureError with the program's
// numbering. Paths are in the file system's own encoding: bytes on POSIX, UTF-8 on Windows.
//
// A named file is read as it was when it was opened: its length at open bounds the read, so
// bytes appended meanwhile are not searched, and a file that shrinks below it fails with 62
// (Input past end of file) once the read reaches the missing part. The holes of a sparse file
// are given as the zeros they read as, without reading them: a sparse disk image of many
// gigabytes would otherwise fill the page cache with zero pages, which costs more than the scan.
class SearchedFile : public ByteSource {
public:
    SearchedFile() = default;
    ~SearchedFile() override;
    SearchedFile(const SearchedFile&) = delete;
    SearchedFile& operator=(const SearchedFile&) = delete;

    // The length of the named file, without opening it. A missing file fails with 53, an empty
    // path with 52.
    static std::uint64_t LengthByName(const std::string& path);

    // Opens the file for reading. Only a regular file opens: a folder, device, FIFO or socket
    // fails with 75 (a device or FIFO reports length 0 and must never be taken for an empty
    // file), a missing file with 53 (76 on Windows when a folder on the way is missing), an
    // empty name with 52. Opening never blocks (a FIFO without a writer).
    void open(const std::string& path);
    // Reads an inherited descriptor (standard input: a pipe, a terminal or a file) to its end,
    // however long that turns out to be. The descriptor is not closed.
    void openStream(int fd);
    bool isOpen() const { return m_fd >= 0; }
    // The length of a named file when it was opened. A file that reports 0 and still holds bytes
    // (those of /proc and /sys are made as they are read) is read to its end as from a stream:
    // its length stays 0, and isEmpty() tells it from a file that holds nothing.
    std::uint64_t length() const { return m_length; }
    // The identity of the regular file open as `fd`; none for anything else (a terminal, a
    // pipe, a device), which is never a searched file.
    static std::optional<FileIdentity> IdentityOf(int fd);
    // True when the output, named by its identity (asked once per output, not per file), is
    // this very file: the command line must not read the file it writes its output to.
    bool isSameFileAs(const std::optional<FileIdentity>& output) const;
    bool isSameFileAs(int fd) const { return isSameFileAs(IdentityOf(fd)); }

    // True when the named file holds no byte at all, not even one made as it is read.
    bool isEmpty() const { return m_length == 0 && !m_stream; }

    // The next bytes in file order, at most `maxBytes`; 0 at the end.
    std::size_t read(std::uint8_t* into, std::size_t maxBytes) override;
    // Reads up to into.size() bytes from `byteOffset` on, as the file holds them now, and
    // returns how many were read: fewer only where the file ends. Reads nothing else, so a
    // window can show a few rows of a file of any size.
    std::size_t readAt(std::uint64_t byteOffset, std::span<std::uint8_t> into);
    void close() noexcept;

    // Deletes the named file, only when it still is a regular file of length 0: a file that
    // has been given bytes or replaced since it was looked at is kept (75).
    static void DeleteEmptyFile(const std::string& path);

    // Lets tests make reads fail: called before each read of the file's data with the offset
    // about to be read; a non-zero answer is taken as that read's errno.
    using ReadFaultHook = std::function<int(std::uint64_t byteOffset)>;
    static void SetReadFaultHookForTesting(ReadFaultHook hook);

#ifndef _WIN32
    // Opens `name` in the open folder `folderFd` as open() opens a path: a walk through a deep
    // tree holds its folders open, and a file's whole path may be longer than the system takes.
    void openInFolder(int folderFd, const std::string& name);
#endif

private:
    // What differs between systems (searched_file_posix.cpp, searched_file_win.cpp): one read
    // of at most `byteCount` bytes at an offset, 0 at the file's end, a failure thrown.
    std::size_t readPieceAt(std::uint64_t byteOffset, std::uint8_t* into, std::size_t byteCount);
    // Closes a descriptor that this reader opened (the systems name the call differently).
    static void closeDescriptor(int fd) noexcept;
    std::size_t readStream(std::uint8_t* into, std::size_t maxBytes);
    // Finds out whether m_offset lies in a hole or in data, and how far that goes.
    void locateData();
    // The next piece of at most `maxBytes`: `count` zeros of a hole, or `count` bytes of data
    // at m_offset to read; a count of 0 at the end.
    struct Piece {
        bool hole = false;
        std::size_t count = 0;
    };
    Piece nextPiece(std::size_t maxBytes);
    // Counts `got` bytes read at m_offset; none means the file has shrunk under the read.
    std::size_t advance(std::size_t got);

    // For a named file of length 0 at open: reads one byte to tell a file that makes its bytes
    // as it is read from an empty one, and reads the former on as a stream.
    void readOnWhenLengthIsZero();

    int m_fd = -1;
    bool m_owned = false;
    bool m_stream = false;       // read to its end, without offsets
    std::uint64_t m_length = 0;  // of a named file, at open: the read stops there
    std::uint64_t m_offset = 0;  // next byte to give
    std::uint64_t m_zeroEnd = 0; // [m_offset, m_zeroEnd) is a hole
    std::uint64_t m_dataEnd = 0; // [m_offset, m_dataEnd) is data
    // False where no hole search is needed: the file's allocated blocks cover its length, or
    // it is too small to hold a hole. (Reading a hole all the same gives its zeros.)
    bool m_mayHaveHoles = true;
    std::optional<FileIdentity> m_identity; // of a named file, from its open
    // The byte that readOnWhenLengthIsZero read, until read() gives it.
    std::optional<std::uint8_t> m_firstByte;
};

} // namespace tamrack
