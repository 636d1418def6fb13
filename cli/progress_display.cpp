#include "progress_display.h"

#include "output_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace tamrack::cli {

namespace {

constexpr auto FirstDraw = std::chrono::seconds(1);
constexpr auto Redraw = std::chrono::milliseconds(250);
// Back to the start of the line, and clear it to its end.
constexpr const char* EraseLine = "\r\x1b[K";
constexpr std::size_t EraseLineSize = 4;

// Whether the line shows, and on which stream: one line for the process, as it has one terminal.
// An interrupt (Ctrl+C) reads them to erase the line before the program ends, so they are
// lock-free atomics, which a signal handler may read.
std::atomic<int> g_lineFd{-1};
std::atomic<bool> g_lineShown{false};
// The interrupt and the drawing of the line, kept apart: an interrupt that came just as the line
// was written must not erase before the line lands (it would stay on the terminal, the shell's
// prompt after it). The handler says it has come, then waits while a line is being written; the
// drawing writes only while no interrupt has come. The handler never runs on the drawing thread
// (it blocks the signals), so its wait always ends.
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_drawing{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void eraseForInterrupt() {
    g_interrupted = true;
    while (g_drawing) {
    }
    if (g_lineShown) {
#ifdef _WIN32
        (void)WriteOutput(g_lineFd, EraseLine);
#else
        // write() itself: a signal handler may call nothing that could allocate.
        (void)!::write(g_lineFd, EraseLine, EraseLineSize);
#endif
    }
}

#ifdef _WIN32
BOOL WINAPI eraseOnInterrupt(DWORD) {
    // The system runs this on a thread of its own.
    eraseForInterrupt();
    return FALSE; // the next handler, the system's own, ends the program
}

void watchInterrupts(bool on) {
    SetConsoleCtrlHandler(eraseOnInterrupt, on ? TRUE : FALSE);
}
#else
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGQUIT};
struct sigaction g_savedActions[std::size(EndingSignals)];

extern "C" void eraseOnInterrupt(int signal) {
    eraseForInterrupt();
    // Raised again with the default action, the signal ends the program once this handler
    // returns, as if it had never been caught.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void watchInterrupts(bool on) {
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        if (!on) {
            ::sigaction(EndingSignals[i], &g_savedActions[i], nullptr);
            continue;
        }
        ::sigaction(EndingSignals[i], nullptr, &g_savedActions[i]);
        // A signal the shell had us ignore (a background job) stays ignored.
        if (g_savedActions[i].sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = eraseOnInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(EndingSignals[i], &action, nullptr);
    }
}
#endif

std::string size(double bytes) {
    static const char* const Units[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    std::size_t unit = 0;
    while (bytes >= 1024 && unit + 1 < std::size(Units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, Units[unit]);
    return text;
}

} // namespace

std::string FormatProgressLine(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                               std::uint64_t filesDone, std::uint64_t filesFound, double seconds,
                               bool withFiles) {
    std::string line = "tamrack-scan: " + size(static_cast<double>(bytesDone));
    if (bytesTotal > 0) {
        line += " of " + size(static_cast<double>(bytesTotal));
        line += " (" + std::to_string(std::min<std::uint64_t>(100, bytesDone * 100 / bytesTotal)) +
                "%)";
    }
    if (seconds > 0) {
        line += ", " + size(static_cast<double>(bytesDone) / seconds) + "/s";
    }
    if (withFiles) {
        line += ", " + std::to_string(filesDone) + " of " + std::to_string(filesFound) + " files";
    }
    return line;
}

ErrorStream::~ErrorStream() {
    stopProgress();
}

void ErrorStream::report(const std::string& message) {
    const std::lock_guard lock(m_mutex);
    std::string text = "tamrack-scan: " + message + "\n";
    if (g_lineShown) {
        text.insert(0, EraseLine);
        g_lineShown = false;
    }
    // Nothing more can be done when the error stream itself fails.
    (void)WriteOutput(m_fd, text);
}

void ErrorStream::startProgress(const ProgressCounters& counters, bool withFiles) {
    // An interrupt must not leave the line on the terminal either: the shell's prompt would
    // follow it.
    g_lineFd = m_fd;
    watchInterrupts(true);
    m_thread = std::thread([this, &counters, withFiles] { drawLoop(counters, withFiles); });
}

void ErrorStream::stopProgress() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (g_lineShown) {
        (void)WriteOutput(m_fd, EraseLine);
        g_lineShown = false;
    }
    watchInterrupts(false);
}

void ErrorStream::drawLoop(const ProgressCounters& counters, bool withFiles) {
#ifndef _WIN32
    // The interrupt is handled on another thread, which waits for a line this one is writing.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : EndingSignals) {
        sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
#endif
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock lock(m_mutex);
    if (m_wake.wait_until(lock, start + FirstDraw, [this] { return m_stop; })) {
        return;
    }
    while (!m_stop) {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const std::string line = FormatProgressLine(
            counters.bytesDone.load(std::memory_order_relaxed),
            counters.bytesTotal.load(std::memory_order_relaxed),
            counters.filesDone.load(std::memory_order_relaxed),
            counters.filesFound.load(std::memory_order_relaxed), elapsed.count(), withFiles);
        g_drawing = true;
        if (!g_interrupted) {
            (void)WriteOutput(m_fd, EraseLine + line);
            g_lineShown = true;
        }
        g_drawing = false;
        m_wake.wait_for(lock, Redraw, [this] { return m_stop; });
    }
}

} // namespace tamrack::cli
