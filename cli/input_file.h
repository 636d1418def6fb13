#pragma once

#include "chunked_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamrack::cli {

// A searched file read from its start to its end, in pieces, for reading only. Every failure
// is thrown as FailureError with the program's numbering.
class InputFile : public ByteReader {
public:
    // Opens a named file. Only a regular file opens, as in the window: a folder, device, FIFO or
    // socket fails with 75 (Path/File access error), a missing file with 53, an empty name with
    // 52. Opening never blocks, even on a FIFO without a writer.
    explicit InputFile(const std::string& path);
    // Reads an inherited descriptor, standard input, which may be a pipe or a terminal. The
    // descriptor is not closed.
    static InputFile FromDescriptor(int fd);

    ~InputFile() override;
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads until the end of the file; a file that grows while it is read is read as far as
    // it has grown. The holes of a sparse regular file are given as the zeros they read as,
    // without asking the system for them: a sparse disk image of many gigabytes would
    // otherwise fill the page cache with zero pages, which costs more than the scan.
    std::size_t read(std::uint8_t* into, std::size_t maxBytes) override;

private:
    InputFile(int fd, bool owned) : m_fd(fd), m_owned(owned) {}

    std::size_t readStream(std::uint8_t* into, std::size_t maxBytes);
    // Finds out whether m_offset lies in a hole or in data, and how far that goes.
    void locateData();

    int m_fd = -1;
    bool m_owned = false;
    bool m_regular = false;      // read by offset, holes skipped
    std::uint64_t m_offset = 0;  // next byte to give, for a regular file
    std::uint64_t m_zeroEnd = 0; // [m_offset, m_zeroEnd) is a hole
    std::uint64_t m_dataEnd = 0; // [m_offset, m_dataEnd) is data
};

} // namespace tamrack::cli
