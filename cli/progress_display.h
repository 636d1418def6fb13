#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace tamrack::cli {

// What the search has done so far, counted by the threads that do it.
struct ProgressCounters {
    std::atomic<std::uint64_t> bytesDone{0};
    std::atomic<std::uint64_t> bytesTotal{0}; // of the files found so far
    std::atomic<std::uint64_t> filesDone{0};
    std::atomic<std::uint64_t> filesFound{0};
};

// The progress line: "tamrack-scan: 1.2 GiB of 3.4 GiB (35%), 812 MiB/s", with ", 12 of 40
// files" when `withFiles`. A total of 0 (standard input) shows only what was searched.
std::string FormatProgressLine(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                               std::uint64_t filesDone, std::uint64_t filesFound, double seconds,
                               bool withFiles);

// Standard error, shared by the failure reports and the progress line, so a report never lands
// in the middle of the line: the line is erased first and drawn again at the next redraw.
class ErrorStream {
public:
    explicit ErrorStream(int fd) : m_fd(fd) {}
    ~ErrorStream();
    ErrorStream(const ErrorStream&) = delete;
    ErrorStream& operator=(const ErrorStream&) = delete;

    // Writes "tamrack-scan: " + message + "\n".
    void report(const std::string& message);

    // Draws the progress line from `counters` a few times a second, from about a second after
    // this call until stopProgress(), on a thread of its own.
    void startProgress(const ProgressCounters& counters, bool withFiles);
    // Stops the redraws and erases the line. Until then an interrupt, a termination or a quit
    // signal erases the line too before it ends the program as it would have.
    void stopProgress();

private:
    void drawLoop(const ProgressCounters& counters, bool withFiles);

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tamrack::cli
