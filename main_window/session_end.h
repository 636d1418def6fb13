#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace tamrack {

class frm;

// Ends the program as the window's close box does when the session ends: on SIGTERM, SIGHUP or
// SIGINT (a logout, a shutdown, a closed terminal, Ctrl+C) and when the application is asked to
// quit. The close writes the settings once with the values shown, a running scan ends at its
// next yield, and open message boxes and dialogs are dismissed as if cancelled (a question
// answered No), so that nothing holds up the end; then the event loop ends normally.
//
// The signal handlers only write a byte to a socket pair that the event loop watches; the close
// runs there, once the event loop runs. One object per process, made before the window, so that
// a signal that arrives while the window is built waits for the event loop instead of killing.
class SessionEnd : public QObject {
public:
    SessionEnd();
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // The window that such an end closes.
    void closes(frm& window);

private:
    void signalArrived();
    void closeWindow();

    frm* m_window = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_dismissModals;
};

} // namespace tamrack
