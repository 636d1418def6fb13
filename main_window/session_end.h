#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace tamrack {

class frm;

// Ends the program as the window's close box does when the session ends, and when the
// application is asked to quit. The close writes the settings once with the values shown, a
// running scan ends at its next yield, and open message boxes and dialogs are dismissed as if
// cancelled (a question answered No), so that nothing holds up the end; then the event loop ends
// normally. One object per process, made before the window.
//
// How a session ends differs between systems (session_end_posix.cpp, session_end_win.cpp): on
// POSIX with SIGTERM, SIGHUP or SIGINT (a logout, a shutdown, a closed terminal, Ctrl+C), whose
// handlers only write a byte to a socket pair that the event loop watches, so that the close runs
// there and a signal that arrives while the window is built waits for the event loop instead of
// killing; on Windows with WM_QUERYENDSESSION and WM_ENDSESSION, which Qt turns into the session
// manager's commitDataRequest and into aboutToQuit, after which Windows ends the process.
class SessionEnd : public QObject {
public:
    SessionEnd();
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // The window that such an end closes.
    void closes(frm& window);

private:
    // Starts and stops watching for the system's end of the session.
    void watchSystem();
    void unwatchSystem();
    // The system's end has come: closes the window, once.
    void sessionEnding();
    void closeWindow();

    frm* m_window = nullptr;
    QSocketNotifier* m_notifier = nullptr; // POSIX: the signal handlers' socket
    QTimer m_dismissModals;
};

} // namespace tamrack
