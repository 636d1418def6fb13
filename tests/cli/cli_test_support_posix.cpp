// Runs the built program as a child process on POSIX.

#include "cli_test_support.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tamrack::cli::testing {

namespace {

// The program's argument vector as exec takes it: its path, the arguments, a null pointer. Made
// before a fork, since the child may only make async-signal-safe calls.
class ProgramArgv {
public:
    ProgramArgv(const std::string& program, const std::vector<std::string>& arguments)
        : m_strings{program} {
        m_strings.insert(m_strings.end(), arguments.begin(), arguments.end());
        for (auto& argument : m_strings) {
            m_pointers.push_back(argument.data());
        }
        m_pointers.push_back(nullptr);
    }
    char* const* get() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char*> m_pointers;
};

// Waits for the program to end: its exit status (128 + the signal that ended it) and what it
// wrote to the files of its output and error streams.
RunResult finished(pid_t child, const std::string& outPath, const std::string& errPath) {
    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    RunResult result;
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    result.out = readWholeFile(outPath);
    result.err = readWholeFile(errPath);
    return result;
}

} // namespace

RunResult runProgram(const std::vector<std::string>& arguments, const std::string& input,
                     ProgramOutput output) {
    const TempFolder streams;
    const std::string outPath = streams.path() + "/out";
    const std::string errPath = streams.path() + "/err";
    int inputPipe[2];
    int outputPipe[2];
    if (::pipe2(inputPipe, O_CLOEXEC) != 0 || ::pipe2(outputPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // Only the program holds the writing end; nobody will ever read.
    ::close(outputPipe[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    if (output == ProgramOutput::ClosedPipe) {
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    ProgramArgv argv(TAMRACK_SCAN_PROGRAM, arguments);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TAMRACK_SCAN_PROGRAM, &actions, nullptr, argv.get(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(inputPipe[0]);
    ::close(outputPipe[1]);
    if (spawned != 0) {
        ::close(inputPipe[1]);
        throw std::runtime_error("cannot start " TAMRACK_SCAN_PROGRAM);
    }
    // The program may stop reading early; our own SIGPIPE must not end the test.
    const auto oldHandler = ::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t written = ::write(inputPipe[1], input.data() + done, input.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    ::close(inputPipe[1]);
    ::signal(SIGPIPE, oldHandler);
    return finished(child, outPath, errPath);
}

RunResult runProgramAsUser(unsigned uid, const std::vector<std::string>& arguments) {
    const TempFolder streams;
    const std::string outPath = streams.path() + "/out";
    const std::string errPath = streams.path() + "/err";
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool drop = ::geteuid() == 0;
    // The built program may lie where the other user cannot reach it (a checkout in root's home,
    // mode 700): that user runs a copy of it, in a folder anyone may enter.
    const TempFolder reachable;
    std::string program = TAMRACK_SCAN_PROGRAM;
    if (drop) {
        namespace fs = std::filesystem;
        program = reachable.path() + "/tamrack-scan";
        fs::copy_file(TAMRACK_SCAN_PROGRAM, program);
        fs::permissions(program, fs::perms(0755));
        fs::permissions(reachable.path(), fs::perms(0755));
    }
    ProgramArgv argv(program, arguments);
    // Only async-signal-safe calls between fork and exec: this process has threads.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            (drop && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))) {
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.get());
        // Said in the error stream, so that a test failing here does not look like the program's
        // own failure.
        static const char message[] = "runProgramAsUser: the program could not be started\n";
        [[maybe_unused]] const auto ignored = ::write(2, message, sizeof message - 1);
        ::_exit(127);
    }
    ::close(in);
    ::close(out);
    ::close(err);
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    return finished(child, outPath, errPath);
}

} // namespace tamrack::cli::testing
