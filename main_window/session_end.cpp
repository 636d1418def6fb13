#include "session_end.h"

#include "frm.h"

#include <QApplication>
#include <QDialog>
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

// Ends the modal windows from the top down as if cancelled: a dialog's Cancel, a question's No.
// done() hides without a close event, which the program's questions refuse.
void dismissModals() {
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->done(QDialog::Rejected);
        } else {
            modal->hide();
        }
        if (QApplication::activeModalWidget() == modal) {
            return; // it would not go; the timer tries again
        }
    }
}

} // namespace

SessionEnd::SessionEnd() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalSocket) != 0) {
        return; // signals then end the program as they always did
    }
    m_notifier = new QSocketNotifier(g_signalSocket[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::signalArrived);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : EndingSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    // A quit asked of the application by other means (the session manager's end among them)
    // closes the window too, before the event loop returns.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_window != nullptr && !m_window->isClosing()) {
            closeWindow();
        }
    });
    m_dismissModals.setInterval(10);
    connect(&m_dismissModals, &QTimer::timeout, this, dismissModals);
}

SessionEnd::~SessionEnd() {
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

void SessionEnd::closes(frm& window) {
    m_window = &window;
}

void SessionEnd::signalArrived() {
    char bytes[64];
    while (::read(g_signalSocket[1], bytes, sizeof bytes) > 0) {
    }
    if (m_window != nullptr) {
        closeWindow();
    }
}

void SessionEnd::closeWindow() {
    // The close writes the settings; should it report a failure, that box goes too, as does any
    // box that the unwinding scan or dialog still opens.
    m_dismissModals.start();
    dismissModals();
    m_window->close();
}

} // namespace tamrack
