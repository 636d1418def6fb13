#include "output_buffer.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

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

int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written >= 0) {
            text.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd waitFor{fd, POLLOUT, 0};
            if (::poll(&waitFor, 1, -1) < 0 && errno != EINTR) {
                return errno;
            }
            continue;
        }
        return errno;
    }
    return 0;
}

} // namespace tamrack::cli
