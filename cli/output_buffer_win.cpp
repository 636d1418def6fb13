// The Windows twin of output_buffer_posix.cpp: a block is written with WriteFile to the
// handle behind the descriptor, so the bytes go out as they are (the C runtime's text mode would
// turn every line feed into CR LF).

#include "output_buffer.h"

#include "shared/failure.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace tamrack::cli {

// A pipe or console needs nothing before the first block on Windows.
void PrepareOutput(int, std::size_t) {}

std::optional<Failure> WriteOutput(int fd, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        // No file behind the descriptor: what a write to a closed descriptor gives on POSIX.
        return MakeFailure(FailureNumber::PathFileAccessError);
    }
    // WriteFile counts in 32 bits.
    constexpr std::size_t MaxWriteSize = std::size_t{1} << 30;
    while (!text.empty()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data(), static_cast<DWORD>(std::min(text.size(), MaxWriteSize)),
                       &written, nullptr)) {
            return FailureFromWindowsError(GetLastError());
        }
        text.remove_prefix(written);
    }
    return std::nullopt;
}

bool ReaderHasGone(const Failure& failure) {
    // A Windows pipe answers ERROR_NO_DATA while its reader closes and ERROR_BROKEN_PIPE after;
    // a POSIX pipe under Wine (`tamrack-scan.exe ... | head`) answers ERROR_PIPE_NOT_CONNECTED.
    return failure.systemCode == ERROR_BROKEN_PIPE || failure.systemCode == ERROR_NO_DATA ||
           failure.systemCode == ERROR_PIPE_NOT_CONNECTED;
}

} // namespace tamrack::cli
