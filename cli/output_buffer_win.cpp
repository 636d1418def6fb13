// The Windows twin of output_buffer_posix.cpp: a block is written with WriteFile to the
// handle behind the descriptor, so the bytes go out as they are (the C runtime's text mode would
// turn every line feed into CR LF).

#include "output_buffer.h"

#include "shared/failure.h"

#include <algorithm>
#include <cerrno>
#include <io.h>
#include <windows.h>

namespace tamrack::cli {

// A pipe or console needs nothing before the first block on Windows.
void PrepareOutput(int, std::size_t) {}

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
