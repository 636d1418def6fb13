#include "output_buffer.h"

#include "shared/posix_io.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace tamrack::cli {

// A pipe holds 64 KiB by default, so a block of a megabyte would pass through it in sixteen
// turns of writer and reader, each a wake-up and a switch between them. Where the system lets
// us, the pipe is made to hold a whole block. It is only ever enlarged (the reader or an
// earlier writer may have made it larger), and a refusal (above the system's limit for an
// ordinary user) changes nothing but the speed.
void PrepareOutput(int fd, std::size_t capacity) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode) || capacity > INT_MAX) {
        return;
    }
    const int current = ::fcntl(fd, F_GETPIPE_SZ);
    if (current >= 0 && static_cast<std::size_t>(current) < capacity) {
        (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(capacity));
    }
#else
    (void)fd;
    (void)capacity;
#endif
}

std::optional<Failure> WriteOutput(int fd, std::string_view text) {
    return WriteAll(fd, text);
}

bool ReaderHasGone(const Failure& failure) {
    return failure.systemCode == EPIPE;
}

} // namespace tamrack::cli
