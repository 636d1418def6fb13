#pragma once

// Drives the main window as a user does, through its controls found by objectName, for every
// test of the window: free functions for a window a test makes itself, and WindowFixture for the
// test classes that make a fresh window for each test function.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "tests/support/modal_answerer.h"
#include "tests/support/qt_test_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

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

// Runs `action` once, the first time the window lets events run while a scan is under way and
// has listed hits: the moment to press Stop, Clear List or Exit and see what becomes of hits
// already found. Events also run while the file is read, before there are any hits; those
// moments are passed over.
inline void DuringScan(frm& window, std::function<void()> action) {
    auto* poll = new QTimer(&window);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, action = std::move(action)] {
        if (window.foundList().storedRows() == 0) {
            return;
        }
        poll->stop();
        action();
    });
    poll->start();
}

// A fresh window over a program folder of its own (where its settings file goes, and the test's
// files) for each test function: openWindow() in init(), closeWindow() in cleanup(). While it is
// open, a message box that no answerer of the test takes is answered (OK, or No) and fails the
// test at closeWindow(), so a row that expects no box asserts that none appeared.
class WindowFixture {
public:
    enum class Shown { No, Yes, Active };

protected:
    void openWindow(Shown shown = Shown::No) {
        m_unexpectedBoxes = std::make_unique<ModalAnswerer>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_window = std::make_unique<frm>(m_dir->path());
        if (shown == Shown::No) {
            return;
        }
        m_window->show();
        if (shown == Shown::Active) {
            m_window->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
        }
    }
    void closeWindow() {
        const QStringList unexpected =
            m_unexpectedBoxes ? m_unexpectedBoxes->texts() : QStringList();
        // A menu a failed check left open would take the next test's clicks.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        m_window.reset();
        m_dir.reset();
        m_unexpectedBoxes.reset();
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable(QStringLiteral("message boxes no one expected: ") +
                            unexpected.join(QStringLiteral(" | "))));
    }

    frm& window() { return *m_window; }
    QString filePath(const QString& name) const { return m_dir->filePath(name); }
    // Writes a file of these bytes in the window's folder (or at a full path) and returns its
    // path.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        return testing::writeFile(QDir(m_dir->path()).filePath(name), bytes);
    }
    // A file where every byte is a hit: the scan runs long enough for events to run in it.
    QString busyFile(int bytes = 8 << 20) const {
        return writeFile(QStringLiteral("busy.bin"), QByteArray(bytes, '\x10'));
    }

    QLineEdit* txtSearch() { return control<QLineEdit>(window(), "txtSearch"); }
    QLineEdit* txtPath() { return control<QLineEdit>(window(), "txtPath"); }
    QCheckBox* highbyte() { return control<QCheckBox>(window(), "highbyte"); }
    QListView* lstFound() { return control<QListView>(window(), "lstFound"); }
    QPushButton* button(const char* name) { return control<QPushButton>(window(), name); }

    void search(const QString& path, const QString& digits) { Search(window(), path, digits); }
    void verifyIdle() { VerifyIdle(window()); }
    QStringList lines() { return listLines(window()); }

    QPoint rowCentre(int row) {
        return lstFound()->visualRect(lstFound()->model()->index(row, 0)).center();
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(lstFound()->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }
    // Right-clicks at `where` in the list and waits for its menu. The window system turns a
    // right press into a context menu request; a test sends both itself.
    QMenu* openListMenu(QPoint where) {
        QWidget* viewport = lstFound()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, where);
        QContextMenuEvent request(QContextMenuEvent::Mouse, where, viewport->mapToGlobal(where));
        QApplication::sendEvent(viewport, &request);
        auto* menu = control<QMenu>(*lstFound(), "lstFoundMenu");
        [&] { QTRY_VERIFY(menu->isVisible()); }();
        return menu;
    }
    // Clicks the menu's entry of this text, which must be there and enabled, and waits for the
    // menu to close.
    static void chooseFromMenu(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                QVERIFY2(action->isEnabled(), qPrintable(text));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                QTRY_VERIFY(!menu->isVisible());
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no entry ") + text));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frm> m_window;

private:
    std::unique_ptr<ModalAnswerer> m_unexpectedBoxes;
};

} // namespace tamrack::testing
