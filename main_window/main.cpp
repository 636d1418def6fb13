#include "main_window/frm.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tamrack"));
    tamrack::frm window;
    window.show();
    return QApplication::exec();
}
