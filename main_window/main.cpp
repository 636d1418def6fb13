/*
 * Makes the session watcher before the window, tells it which window to close, then runs the event
 * loop.
 */
#include "main_window/frm.h"
#include "main_window/session_end.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamrack"));
    tamrack::SessionEnd sessionEnd;
    tamrack::frm window;
    sessionEnd.closes(window);
    window.show();
    return QApplication::exec();
}
