#pragma once

#include "byte_buffer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tamrack {

// Opens a file for reading only and returns its descriptor, which the caller closes. Only a
// regular file opens: a folder, device, FIFO or socket fails with 75 (a device or FIFO reports
// length 0 and must never be taken for an empty file), a missing file with 53, an empty name
// with 52. Opening never blocks, even on a FIFO without a writer. `length` receives the file's
// length when it opened.
int OpenRegularFileForReading(const std::string& path, std::uint64_t* length = nullptr);

// The file being searched. It is only ever opened for reading: Tamrack never writes to a
// searched file. Every failure is thrown as FailureError with the program's numbering.
// Paths are in the file system's own encoding (bytes on POSIX).
class SearchedFile {
public:
    SearchedFile() = default;
    ~SearchedFile();
    SearchedFile(const SearchedFile&) = delete;
    SearchedFile& operator=(const SearchedFile&) = delete;

    // The length of the named file, without opening it. A missing file fails with 53, an empty
    // path with 52.
    static std::uint64_t LengthByName(const std::string& path);

    // Opens the file for reading. Only a regular file opens: a folder, device, FIFO or socket
    // fails with 75, and opening never blocks (a FIFO without a writer).
    void open(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    // The length of the open file when it was opened.
    std::uint64_t length() const { return m_length; }
    // Reads the whole file from its first byte into a buffer of exactly length() bytes. A file
    // that shrank since it was opened fails with 62; growth after opening is not read.
    ByteBuffer readAll();
    // The same, asking `goOn` between the pieces the file is read in (a few MiB each), so a
    // long read can let a window answer; when it answers false the read stops and nothing is
    // returned.
    std::optional<ByteBuffer> readAll(const std::function<bool()>& goOn);
    // Reads up to into.size() bytes from `byteOffset` on, as the file holds them now, and
    // returns how many were read: fewer only where the file ends. Reads nothing else, so a
    // window can show a few rows of a file of any size.
    std::size_t readAt(std::uint64_t byteOffset, std::span<std::uint8_t> into);
    void close() noexcept;

    // Deletes the named file, only when it still is a regular file of length 0: a file that
    // has been given bytes or replaced since it was looked at is kept (75).
    static void DeleteEmptyFile(const std::string& path);

    // Lets tests make reads fail: called before each read with the offset about to be read;
    // a non-zero answer is taken as that read's errno.
    using ReadFaultHook = std::function<int(std::uint64_t byteOffset)>;
    static void SetReadFaultHookForTesting(ReadFaultHook hook);

private:
    int m_fd = -1;
    std::uint64_t m_length = 0;
};

} // namespace tamrack
