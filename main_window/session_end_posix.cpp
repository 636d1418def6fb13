// The end of a session on POSIX: SIGTERM, SIGHUP and SIGINT, carried into the event loop through
// a socket pair (see session_end.h).

#include "session_end.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tamrack {

namespace {

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// [0] is written by the handler, [1] read by the event loop.
int g_signalSocket[2] = {-1, -1};

extern "C" void onEndingSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: should the socket be full, enough bytes are waiting already.
    [[maybe_unused]] const auto written = ::write(g_signalSocket[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

void SessionEnd::watchSystem() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalSocket) != 0) {
        return; // signals then end the program as they always did
    }
    m_notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        while (::read(g_signalSocket[1], bytes, sizeof bytes) > 0) {
        }
        if (m_window != nullptr) {
            closeWindow();
        }
    });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

void SessionEnd::unwatchSystem() {
    if (m_notifier == nullptr) {
        return;
    }
    for (const int signal : EndingSignals) {
        std::signal(signal, SIG_DFL);
    }
    ::close(g_signalSocket[0]);
    ::close(g_signalSocket[1]);
    g_signalSocket[0] = g_signalSocket[1] = -1;
}

} // namespace tamrack
