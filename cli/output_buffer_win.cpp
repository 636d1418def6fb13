// The Windows twin of output_buffer_posix.cpp: the same block, written with WriteFile to the
// handle behind the descriptor, so the bytes go out as they are (the C runtime's text mode would
// turn every line feed into CR LF).

#include "output_buffer.h"

#include "shared/failure.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace tamrack::cli {

OutputBuffer::OutputBuffer(int fd, std::size_t capacity)
    : m_fd(fd), m_data(new char[capacity]), m_capacity(capacity) {}

void OutputBuffer::append(std::string_view text) {
    char* out = reserve(text.size());
    std::memcpy(out, text.data(), text.size());
    commit(out + text.size());
}

void OutputBuffer::flush() {
    const std::size_t used = m_used;
    m_used = 0;
    if (const int error = WriteAll(m_fd, std::string_view(m_data.get(), used))) {
        throw OutputError(error);
    }
}

void OutputBuffer::makeRoom(std::size_t byteCount) {
    flush();
    if (byteCount > m_capacity) {
        m_data.reset(new char[byteCount]);
        m_capacity = byteCount;
    }
}

int WriteAll(int fd, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        return EBADF;
    }
    // WriteFile counts in 32 bits.
    constexpr std::size_t MaxWriteSize = std::size_t{1} << 30;
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(std::min(text.size(), MaxWriteSize)),
                       &written, nullptr)) {
            // A reader that has gone (ERROR_NO_DATA, ERROR_BROKEN_PIPE) comes back as EPIPE.
            return ErrnoFromWindowsError(GetLastError());
        }
        text.remove_prefix(written);
    }
    return 0;
}

} // namespace tamrack::cli
