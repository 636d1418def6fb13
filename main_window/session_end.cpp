#include "session_end.h"

#include "frm.h"

#include <QApplication>
#include <QDialog>

namespace tamrack {

namespace {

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
    m_dismissModals.setInterval(10);
    connect(&m_dismissModals, &QTimer::timeout, this, dismissModals);
    // A quit asked of the application by other means (the session manager's end among them)
    // closes the window too, before the event loop returns.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SessionEnd::sessionEnding);
    watchSystem();
}

SessionEnd::~SessionEnd() {
    unwatchSystem();
}

void SessionEnd::closes(frm& window) {
    m_window = &window;
}

void SessionEnd::sessionEnding() {
    if (m_window != nullptr && !m_window->isClosing()) {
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
