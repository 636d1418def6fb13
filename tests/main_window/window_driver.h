#pragma once

// Drives the main window as a user does, through its controls found by objectName, for every
// test of the window.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

namespace tamrack::testing {

template <typename T> T* control(QWidget& window, const QString& name) {
    auto* found = window.findChild<T*>(name);
    if (found == nullptr) {
        qFatal("control %s not found", qPrintable(name));
    }
    return found;
}

template <typename T> T* control(QWidget& window, const char* name) {
    return control<T>(window, QString::fromLatin1(name));
}

// The list's lines, as it shows them.
inline QStringList listLines(frm& window) {
    QStringList lines;
    auto& model = window.foundList();
    for (int row = 0; row < model.rowCount(); ++row) {
        lines << model.data(model.index(row)).toString();
    }
    return lines;
}

// Types the path and the digits and clicks Search; returns when the Search command has ended.
inline void Search(frm& window, const QString& path, const QString& digits) {
    control<QLineEdit>(window, "txtPath")->setText(path);
    control<QLineEdit>(window, "txtSearch")->setText(digits);
    QTest::mouseClick(control<QPushButton>(window, "cmdSearch"), Qt::LeftButton);
}

// The idle state: Search enabled and the default button, Stop disabled, the check box usable,
// the default pointer.
inline void VerifyIdle(frm& window) {
    auto* cmdSearch = control<QPushButton>(window, "cmdSearch");
    auto* cmdStop = control<QPushButton>(window, "cmdStop");
    QVERIFY(cmdSearch->isEnabled());
    QVERIFY(cmdSearch->isDefault());
    QVERIFY(!cmdStop->isEnabled());
    QVERIFY(!cmdStop->isDefault());
    QVERIFY(control<QCheckBox>(window, "highbyte")->isEnabled());
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
}

} // namespace tamrack::testing
