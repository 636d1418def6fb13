// The reading that both systems share: the holes, the length at open, the fault seam. What
// differs between systems is in searched_file_posix.cpp and searched_file_win.cpp.

#include "searched_file.h"

#include "failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tamrack {

namespace {

// The hook is a function-local static, so it is built before its first use, and one hook serves
// every reader.
SearchedFile::ReadFaultHook& readFaultHook() {
    static SearchedFile::ReadFaultHook hook;
    return hook;
}

void injectFault(std::uint64_t byteOffset) {
    if (const auto& hook = readFaultHook()) {
        // A non-zero answer goes through ThrowErrno, so it is numbered exactly as a failed read
        // with that errno would be.
        if (const int injected = hook(byteOffset)) {
            ThrowErrno(injected);
        }
    }
}

} // namespace

// With length 100 and offset 100 the count is 0, the end. For data the count is also bounded by
// what remains, so a read never passes the length at open.
SearchedFile::Piece SearchedFile::nextPiece(std::size_t maxBytes) {
    if (m_offset >= m_length) {
        return {};
    }
    if (!m_mayHaveHoles) {
        return {false,
                static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_length - m_offset))};
    }
    // locateData is asked again only after the offset has passed both ranges it last found. After
    // a hole [0,4096) and data [4096,8192), offsets below 4096 give zeros and offsets up to 8191
    // give data, with no new search.
    if (m_offset >= m_zeroEnd && m_offset >= m_dataEnd) {
        locateData();
    }
    if (m_offset < m_zeroEnd) {
        return {true,
                static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_zeroEnd - m_offset))};
    }
    return {false,
            static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_dataEnd - m_offset))};
}

std::size_t SearchedFile::advance(std::size_t got) {
    // nextPiece said bytes remained before the length at open, so a read of 0 here can only mean
    // the file has shrunk.
    if (got == 0) {
        // The file has shrunk below the length it had when it was opened.
        ThrowFailure(FailureNumber::InputPastEndOfFile);
    }
    m_offset += got;
    return got;
}

std::size_t SearchedFile::read(std::uint8_t* into, std::size_t maxBytes) {
    if (m_stream) {
        if (m_firstByte) {
            // The byte taken to probe a zero-length file comes first. The count is 1 plus the
            // rest, even when the stream then gives nothing.
            into[0] = *std::exchange(m_firstByte, std::nullopt);
            return 1 + (maxBytes > 1 ? readStream(into + 1, maxBytes - 1) : 0);
        }
        return readStream(into, maxBytes);
    }
    const Piece piece = nextPiece(maxBytes);
    // Hole zeros are made without injectFault or readPieceAt, so a test's fault hook never fires
    // inside a hole.
    if (piece.hole) {
        std::memset(into, 0, piece.count);
        m_offset += piece.count;
        return piece.count;
    }
    if (piece.count == 0) {
        return 0;
    }
    injectFault(m_offset);
    return advance(readPieceAt(m_offset, into, piece.count));
}

// Unlike read(), this ignores the length at open, holes and m_offset, and stops at the first 0, so
// a shrunk file gives fewer bytes instead of 62.
std::size_t SearchedFile::readAt(std::uint64_t byteOffset, std::span<std::uint8_t> into) {
    std::size_t done = 0;
    while (done < into.size()) {
        injectFault(byteOffset + done);
        const std::size_t got =
            readPieceAt(byteOffset + done, into.data() + done, into.size() - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

SearchedFile::~SearchedFile() {
    close();
}

void SearchedFile::openStream(int fd) {
    // Closing first frees a descriptor that an earlier open owned. m_owned is left false, so the
    // inherited descriptor is never closed here.
    close();
    m_fd = fd;
    m_stream = true;
}

void SearchedFile::readOnWhenLengthIsZero() {
    if (m_length != 0) {
        return;
    }
    std::uint8_t first = 0;
    // A file that gives no byte keeps m_stream false, so isEmpty() reports it as empty.
    if (readStream(&first, 1) == 1) {
        m_stream = true;
        m_firstByte = first;
    }
}

void SearchedFile::close() noexcept {
    if (m_fd >= 0 && m_owned) {
        closeDescriptor(m_fd);
    }
    m_fd = -1;
    m_owned = false;
    m_stream = false;
    m_length = 0;
    m_offset = 0;
    m_zeroEnd = 0;
    m_dataEnd = 0;
    // Back to the default, so the next open starts as a fresh reader would.
    m_mayHaveHoles = true;
    m_identity.reset();
    m_firstByte.reset();
}

void SearchedFile::SetReadFaultHookForTesting(ReadFaultHook hook) {
    readFaultHook() = std::move(hook);
}

} // namespace tamrack
