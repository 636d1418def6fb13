// The POSIX system calls written once: which names open as a file to read (and that none of them
// can block), and the write loop through interruptions, a full non-blocking pipe and a reader
// that has gone.

#include "shared/posix_io.h"

#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tamrack {
namespace {

namespace fs = std::filesystem;

struct OpenCase {
    const char* name;
    // Makes what the path names inside the test's folder and returns the path.
    std::function<std::string(const fs::path& folder)> make;
    std::int32_t number; // 0: it opens
    std::uint64_t length = 0;
};

void PrintTo(const OpenCase& row, std::ostream* out) {
    *out << row.name;
}

std::string writeFile(const fs::path& path, const std::string& bytes) {
    test_files::WriteWholeFile(path, bytes);
    return path.string();
}

std::string makeFifo(const fs::path& path) {
    return ::mkfifo(path.c_str(), 0600) == 0 ? path.string() : std::string("mkfifo failed");
}

// A Unix socket's file stays when the socket that made it is closed.
std::string makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound ? path.string() : std::string("bind failed");
}

class OpenForReadingTest : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override {
        m_dir = test_files::MakeFolder(fs::temp_directory_path(), "tamrack-io-");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_P(OpenForReadingTest, OpensOnlyARegularFileAndNeverBlocks) {
    const OpenCase& row = GetParam();
    const std::string path = row.make(m_dir);
    const OpenedFile opened = OpenRegularFileForReading(path);
    if (row.number != 0) {
        ASSERT_TRUE(opened.failure.has_value());
        EXPECT_EQ(opened.failure->number, row.number);
        EXPECT_FALSE(opened.descriptor.isOpen());
        return;
    }
    ASSERT_FALSE(opened.failure.has_value()) << ErrorReportText(*opened.failure);
    ASSERT_TRUE(opened.descriptor.isOpen());
    EXPECT_EQ(opened.length, row.length);
    const int flags = ::fcntl(opened.descriptor.get(), F_GETFL);
    EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
#ifndef __linux__
    // Opened without blocking, but read in blocking mode: a read never answers EAGAIN. (Linux
    // ignores the flag for a regular file, and it is left set there.)
    EXPECT_EQ(flags & O_NONBLOCK, 0);
#endif
    EXPECT_NE(::fcntl(opened.descriptor.get(), F_GETFD) & FD_CLOEXEC, 0);
}

const OpenCase OpenCases[] = {
    {"regular_file", [](const fs::path& d) { return writeFile(d / "a.bin", "abc"); }, 0, 3},
    {"empty_regular_file", [](const fs::path& d) { return writeFile(d / "e.bin", ""); }, 0, 0},
    {"link_to_a_regular_file",
     [](const fs::path& d) {
         fs::create_symlink(writeFile(d / "t.bin", "12345"), d / "link");
         return (d / "link").string();
     },
     0, 5},
    {"folder", [](const fs::path& d) { return d.string(); }, 75},
    {"fifo_without_a_writer", [](const fs::path& d) { return makeFifo(d / "fifo"); }, 75},
    {"link_to_a_fifo",
     [](const fs::path& d) {
         fs::create_symlink(makeFifo(d / "fifo"), d / "link");
         return (d / "link").string();
     },
     75},
    {"device", [](const fs::path&) { return std::string("/dev/null"); }, 75},
    // The system refuses to open a socket at all, with the errno of a missing device.
    {"socket", [](const fs::path& d) { return makeSocket(d / "socket"); }, 75},
    {"missing", [](const fs::path& d) { return (d / "missing").string(); }, 53},
    {"a_file_taken_for_a_folder",
     [](const fs::path& d) { return writeFile(d / "plain", "x") + "/inner"; }, 76},
    {"empty_name", [](const fs::path&) { return std::string(); }, 52},
    // The system would read the name only up to the NUL and open the file there.
    {"nul_inside_the_name",
     [](const fs::path& d) { return writeFile(d / "cut", "x") + std::string("\0.bin", 5); }, 52},
};

INSTANTIATE_TEST_SUITE_P(Table, OpenForReadingTest, ::testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Counts the signals that reached the writer; installed without SA_RESTART, so each one
// interrupts a write that is waiting.
std::atomic<int> g_interruptions{0};

void countInterruption(int) {
    g_interruptions.fetch_add(1, std::memory_order_relaxed);
}

// Installs a handler (or SIG_IGN) for the lifetime of the object.
class SignalAction {
public:
    SignalAction(int signal, void (*handler)(int)) : m_signal(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a waiting write fails with EINTR
        ::sigaction(signal, &action, &m_saved);
    }
    ~SignalAction() { ::sigaction(m_signal, &m_saved, nullptr); }
    SignalAction(const SignalAction&) = delete;
    SignalAction& operator=(const SignalAction&) = delete;

private:
    int m_signal;
    struct sigaction m_saved {};
};

struct WriteCase {
    const char* name;
    bool nonBlocking;  // the write end
    int interruptions; // signals that reach the writer while it waits inside write(2)
    bool readerGone;   // the read end is closed before the write
    int systemCode;    // of the failure; 0: everything arrives
};

void PrintTo(const WriteCase& row, std::ostream* out) {
    *out << row.name;
}

class WriteAllTest : public ::testing::TestWithParam<WriteCase> {};

// Bytes that show a piece lost, doubled or moved.
std::string patternedBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// Fills the pipe until it takes no more, so that the next write waits before it writes a byte
// (and fails with EINTR when a signal comes then). Returns what it wrote.
std::string fillPipe(int writeEnd) {
    const int flags = ::fcntl(writeEnd, F_GETFL);
    ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    std::string filled;
    const std::string piece = patternedBytes(4096);
    for (ssize_t done = 0; done >= 0;) {
        done = ::write(writeEnd, piece.data(), piece.size());
        filled.append(piece, 0, done > 0 ? static_cast<std::size_t>(done) : 0);
    }
    ::fcntl(writeEnd, F_SETFL, flags);
    return filled;
}

// Whether the thread `tid` of this process sleeps (inside a system call that waits).
bool isAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto nameEnd = line.rfind(')');
    return nameEnd != std::string::npos && line.compare(nameEnd, 3, ") S") == 0;
}

TEST_P(WriteAllTest, WritesEverythingOrReturnsTheFailure) {
    const WriteCase& row = GetParam();
    const SignalAction ignorePipe(SIGPIPE, SIG_IGN);
    const SignalAction interrupt(SIGUSR1, countInterruption);
    g_interruptions = 0;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    std::string expected;
    if (row.readerGone) {
        readEnd = FileDescriptor();
    } else {
        expected = fillPipe(writeEnd.get());
    }
    if (row.nonBlocking) {
        ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, ::fcntl(writeEnd.get(), F_GETFL) | O_NONBLOCK),
                  0);
    }
    // Far more than a pipe holds, so the writer waits for the reader again and again.
    const std::string bytes = patternedBytes(std::size_t{4} << 20);
    expected += bytes;

    std::optional<Failure> failure;
    std::atomic<pid_t> writerId{0};
    std::atomic<bool> written{false};
    std::thread writer([&] {
        writerId = ::gettid();
        failure = WriteAll(writeEnd.get(), bytes);
        written = true;
        (void)writeEnd.close(); // the reader meets the end, whatever was written
    });
    // The pipe stays full meanwhile, so each signal finds the writer waiting before it has
    // written a byte of its current call.
    for (int sent = 0; sent < row.interruptions && !written; ++sent) {
        while (!written && (writerId == 0 || !isAsleep(writerId))) {
            std::this_thread::yield();
        }
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        while (!written && g_interruptions == sent) {
            std::this_thread::yield();
        }
    }
    std::string received;
    if (!row.readerGone) {
        std::string piece(65536, '\0');
        for (;;) {
            const ssize_t got = ::read(readEnd.get(), piece.data(), piece.size());
            if (got <= 0) {
                break;
            }
            received.append(piece, 0, static_cast<std::size_t>(got));
        }
    }
    writer.join();

    EXPECT_EQ(g_interruptions, row.interruptions);
    if (row.systemCode != 0) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->systemCode, row.systemCode);
        EXPECT_EQ(*failure, FailureFromErrno(row.systemCode));
        return;
    }
    EXPECT_FALSE(failure.has_value()) << ErrorReportText(*failure);
    EXPECT_TRUE(received == expected)
        << "received " << received.size() << " of " << expected.size();
}

const WriteCase WriteCases[] = {
    {"blocking_pipe", false, 0, false, 0},
    {"blocking_pipe_interrupted_by_signals", false, 3, false, 0},
    // An inherited descriptor may be non-blocking: a full pipe is waited for, not a failure.
    {"non_blocking_pipe_that_fills", true, 0, false, 0},
    {"non_blocking_pipe_interrupted_by_signals", true, 3, false, 0},
    // The command line tells this one apart from every other failure: it ends quietly.
    {"reader_gone", false, 0, true, EPIPE},
};

INSTANTIATE_TEST_SUITE_P(Table, WriteAllTest, ::testing::ValuesIn(WriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack
