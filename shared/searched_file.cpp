// The reading that both systems share: the holes, the length at open, the fault seam. What
// differs between systems is in searched_file_posix.cpp and searched_file_win.cpp.

#include "searched_file.h"

#include "failure.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace tamrack {

namespace {

SearchedFile::ReadFaultHook& readFaultHook() {
    static SearchedFile::ReadFaultHook hook;
    return hook;
}

void injectFault(std::uint64_t byteOffset) {
    if (const auto& hook = readFaultHook()) {
        if (const int injected = hook(byteOffset)) {
            ThrowErrno(injected);
        }
    }
}

} // namespace

SearchedFile::Piece SearchedFile::nextPiece(std::size_t maxBytes) {
    if (m_offset >= m_length) {
        return {};
    }
    if (!m_mayHaveHoles) {
        return {false,
                static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, m_length - m_offset))};
    }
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
            into[0] = *std::exchange(m_firstByte, std::nullopt);
            return 1 + (maxBytes > 1 ? readStream(into + 1, maxBytes - 1) : 0);
        }
        return readStream(into, maxBytes);
    }
    if (m_ahead.inFlight) {
        if (into == m_ahead.into && maxBytes == m_ahead.maxBytes) {
            m_readAheadThread->wait();
            m_ahead.inFlight = false;
            if (m_ahead.failure) {
                std::rethrow_exception(std::exchange(m_ahead.failure, nullptr));
            }
            return advance(m_ahead.got);
        }
        // Asked for something else: the read made ahead is not what is wanted.
        dropReadAhead();
    }
    const Piece piece = nextPiece(maxBytes);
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

bool SearchedFile::canReadAhead() const {
    return m_readAheadThread != nullptr && m_fd >= 0 && !m_stream && !m_ahead.inFlight &&
           m_offset < m_length && !readFaultHook();
}

void SearchedFile::readAhead(std::uint8_t* into, std::size_t maxBytes) {
    if (!canReadAhead()) {
        return;
    }
    const Piece piece = nextPiece(maxBytes);
    if (piece.hole || piece.count == 0) {
        return; // read() gives zeros, or the end, at once
    }
    m_ahead = Ahead{true, into, maxBytes, m_offset, piece.count, 0, nullptr};
    m_readAheadThread->start([this] {
        try {
            m_ahead.got = readPieceAt(m_ahead.offset, m_ahead.into, m_ahead.count);
        } catch (...) {
            m_ahead.failure = std::current_exception();
        }
    });
}

void SearchedFile::dropReadAhead() noexcept {
    if (m_ahead.inFlight) {
        m_readAheadThread->wait();
        m_ahead = Ahead{};
    }
}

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
    close();
    m_fd = fd;
    m_stream = true;
}

void SearchedFile::readOnWhenLengthIsZero() {
    if (m_length != 0) {
        return;
    }
    std::uint8_t first = 0;
    if (readStream(&first, 1) == 1) {
        m_stream = true;
        m_firstByte = first;
    }
}

void SearchedFile::close() noexcept {
    // The read in flight uses the descriptor and writes into the caller's buffer.
    dropReadAhead();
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
    m_mayHaveHoles = true;
    m_identity.reset();
    m_firstByte.reset();
}

ReadAheadThread::~ReadAheadThread() {
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ReadAheadThread::start(std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
    }
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had (a limit on threads): the read is made here and now, which
            // is slower and nothing else.
            std::function<void()> now;
            {
                const std::lock_guard lock(m_mutex);
                now = std::exchange(m_job, nullptr);
            }
            now();
            const std::lock_guard lock(m_mutex);
            m_busy = false;
            return;
        }
    }
    m_changed.notify_all();
}

void ReadAheadThread::wait() noexcept {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void ReadAheadThread::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_job; });
        if (!m_job) {
            return; // asked to quit with nothing to do
        }
        std::function<void()> job = std::exchange(m_job, nullptr);
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

void SearchedFile::SetReadFaultHookForTesting(ReadFaultHook hook) {
    readFaultHook() = std::move(hook);
}

} // namespace tamrack
