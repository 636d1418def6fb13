#include "progress_display.h"

#include "output_buffer.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tamrack::cli {

namespace {

constexpr auto FirstDraw = std::chrono::seconds(1);
constexpr auto Redraw = std::chrono::milliseconds(250);
// Back to the start of the line, and clear it to its end.
constexpr const char* EraseLine = "\r\x1b[K";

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
    if (m_lineShown) {
        text.insert(0, EraseLine);
        m_lineShown = false;
    }
    // Nothing more can be done when the error stream itself fails.
    (void)WriteOutput(m_fd, text);
}

void ErrorStream::startProgress(const ProgressCounters& counters, bool withFiles) {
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
    if (m_lineShown) {
        (void)WriteOutput(m_fd, EraseLine);
        m_lineShown = false;
    }
}

void ErrorStream::drawLoop(const ProgressCounters& counters, bool withFiles) {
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
        (void)WriteOutput(m_fd, EraseLine + line);
        m_lineShown = true;
        m_wake.wait_for(lock, Redraw, [this] { return m_stop; });
    }
}

} // namespace tamrack::cli
