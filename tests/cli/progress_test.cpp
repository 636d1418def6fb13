// The progress line: what it says, and that it shows only on a terminal and goes when the
// search ends.

#include "cli/progress_display.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tamrack::cli {
namespace {

struct LineCase {
    const char* name;
    std::uint64_t done, total, filesDone, filesFound;
    double seconds;
    bool withFiles;
    const char* line;
};

class ProgressLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ProgressLineTest, SaysHowFarTheSearchIs) {
    const LineCase& c = GetParam();
    EXPECT_EQ(
        FormatProgressLine(c.done, c.total, c.filesDone, c.filesFound, c.seconds, c.withFiles),
        c.line);
}

const LineCase LineCases[] = {
    {"one_file", 3u << 29, 4ull << 30, 0, 1, 2.0, false,
     "tamrack-scan: 1.5 GiB of 4.0 GiB (37%), 768.0 MiB/s"},
    {"standard_input_has_no_total", 1000, 0, 0, 1, 1.0, false, "tamrack-scan: 1000 B, 1000 B/s"},
    {"folder_counts_files", 10u << 20, 20u << 20, 12, 40, 1.0, true,
     "tamrack-scan: 10.0 MiB of 20.0 MiB (50%), 10.0 MiB/s, 12 of 40 files"},
    {"never_past_100", 200, 100, 1, 1, 1.0, false, "tamrack-scan: 200 B of 100 B (100%), 200 B/s"},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgressLineTest, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct TerminalRun {
    std::string received; // what the terminal received
    int waitStatus = 0;
};

// Runs the program with its error stream on a terminal and its input a pipe held open for a
// while; with `interrupt`, the program is sent that signal once the line shows, as Ctrl+C does.
TerminalRun terminalErrors(const std::vector<std::string>& options, int interrupt = 0) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        throw std::runtime_error("no terminal");
    }
    const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int input[2];
    if (screen < 0 || ::pipe2(input, O_CLOEXEC) != 0) {
        throw std::runtime_error("no terminal");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, screen, 2);
    std::vector<std::string> argv{TAMRACK_SCAN_PROGRAM};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"0", "-"});
    std::vector<char*> pointers;
    for (auto& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    // The signals start with their default actions, as in a shell's foreground job, whatever
    // this test runner ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TAMRACK_SCAN_PROGRAM, &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(screen);
    if (spawned != 0) {
        throw std::runtime_error("cannot start " TAMRACK_SCAN_PROGRAM);
    }
    std::string received;
    // What the terminal holds now, waiting at most `waitMs` for it.
    const auto readTerminal = [&](int waitMs) {
        char buffer[4096];
        for (pollfd ready{terminal, POLLIN, 0}; ::poll(&ready, 1, waitMs) > 0;) {
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got <= 0) {
                return; // EIO once everything is read
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
    };
    // Input keeps coming for well over the second after which the line appears; an interrupt
    // comes as soon as it shows, however long a loaded machine makes that take.
    const std::string piece(4096, '\0');
    const auto start = std::chrono::steady_clock::now();
    const auto inputFor = std::chrono::milliseconds(interrupt != 0 ? 60'000 : 2500);
    while (std::chrono::steady_clock::now() < start + inputFor) {
        if (interrupt != 0) {
            readTerminal(0);
            if (received.find("\r\x1b[Ktamrack-scan: ") != std::string::npos) {
                ::kill(child, interrupt);
                break;
            }
        }
        if (::write(input[1], piece.data(), piece.size()) < 0) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(input[1]);
    // The line is a few dozen bytes a redraw: the terminal holds all of it until the program
    // has ended.
    int status = 0;
    ::waitpid(child, &status, 0);
    readTerminal(200);
    ::close(terminal);
    return {received, status};
}

TEST(ProgressDisplay, ShowsOnATerminalAndIsErasedAtTheEnd) {
    const std::string shown = terminalErrors({}).received;
    EXPECT_NE(shown.find("\r\x1b[Ktamrack-scan: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("/s"), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
    EXPECT_EQ(terminalErrors({"--no-progress"}).received, "");
}

// Ctrl+C (or a kill) during the search erases the line too, and the program still ends by the
// signal, so the shell knows it was interrupted.
TEST(ProgressDisplay, IsErasedWhenTheSearchIsInterrupted) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const TerminalRun run = terminalErrors({}, signal);
        EXPECT_NE(run.received.find("\r\x1b[Ktamrack-scan: "), std::string::npos) << run.received;
        EXPECT_TRUE(run.received.ends_with("\r\x1b[K")) << signal << ": " << run.received;
        EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == signal)
            << signal << ": " << run.waitStatus;
    }
}

} // namespace
} // namespace tamrack::cli
