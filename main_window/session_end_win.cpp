// The end of a session on Windows (see session_end.h). Windows asks each program with
// WM_QUERYENDSESSION whether the session may end, then ends it with WM_ENDSESSION and ends the
// process as soon as that message has been answered: nothing may wait for the event loop. Qt
// answers the first with the session manager's commitDataRequest and the second with aboutToQuit,
// both emitted inside the message; the window closes, and its settings are written, in the first.

#include "session_end.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace tamrack {

void SessionEnd::watchSystem() {
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { sessionEnding(); });
}

void SessionEnd::unwatchSystem() {}

} // namespace tamrack
