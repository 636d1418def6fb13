/*
 * Finds the folder of a link's target by reading the link itself with readlink, keeping the bytes
 * undecoded.
 */
#include "path_bytes.h"

#include <unistd.h>

namespace tamrack {

std::string FolderOfLinkTarget(const std::string& link) {
    // The target's length is not known beforehand; grow until it fits.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlink(link.c_str(), target.data(), target.size());
        if (got < 0) {
            return {};
        }
        // readlink adds no NUL and truncates without saying so, so only an answer shorter than the
        // buffer is surely whole. An answer of 256 grows the buffer to 512.
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            break;
        }
        target.resize(target.size() * 2);
    }
    const auto slash = target.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // A target of "/prog" gives "/", not empty.
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

std::string ExecutableFolderBytes() {
    return FolderOfLinkTarget("/proc/self/exe");
}

} // namespace tamrack
