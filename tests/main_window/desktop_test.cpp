// What the main window offers a desktop user beyond its commands, through the real widgets:
// copying from the list of hits, dropping a file onto the window, and the icon and menu entry
// that an install puts in place.

#include "desktop_test_support.h"
#include "main_window/frm.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tamrack::frm;
using tamrack::testing::control;
using tamrack::testing::fillList;
using tamrack::testing::ListedLines;
using tamrack::testing::WindowFixture;

namespace {

const QString Untouched = QStringLiteral("clipboard before");

// The widget a drag over `w` reaches first: the nearest one that takes drops, as the window
// system integration finds it.
QWidget* dropTarget(QWidget* w) {
    while (w != nullptr && !w->acceptDrops()) {
        w = w->parentWidget();
    }
    return w;
}

} // namespace

class DesktopTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    void pressCopyKeys(QWidget* where) {
        where->setFocus();
        QTRY_VERIFY(where->hasFocus());
        QTest::keySequence(where, QKeySequence::Copy);
    }
    QString makeFile(const QString& name) { return writeFile(name, "\x13\x24\x35"); }
    // "file:NAME" a file in the scratch folder, "dir:NAME" a folder there, "gone:NAME" a file
    // that is not there, anything else a URL as written.
    QUrl urlOf(const QString& item) {
        const QString name = item.section(QLatin1Char(':'), 1);
        if (item.startsWith(QLatin1String("file:"))) {
            return QUrl::fromLocalFile(makeFile(name));
        }
        if (item.startsWith(QLatin1String("dir:"))) {
            QDir(m_dir->path()).mkpath(name);
            return QUrl::fromLocalFile(m_dir->filePath(name));
        }
        if (item.startsWith(QLatin1String("gone:"))) {
            return QUrl::fromLocalFile(m_dir->filePath(name));
        }
        return QUrl(item);
    }

private slots:
    void init() {
        openWindow(Shown::Active);
        QApplication::clipboard()->setText(Untouched);
    }
    void cleanup() { closeWindow(); }

    // Copying one line: how the user asks, which line is selected, what lands on the clipboard.
    void copy_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        QTest::newRow("copy-keys-selected-line") << "keys" << 1 << ListedLines[1];
        QTest::newRow("copy-keys-multi-digit-offset") << "keys" << 2 << ListedLines[2];
        QTest::newRow("menu-copy") << "Copy" << 2 << ListedLines[2];
        QTest::newRow("menu-copy-offset") << "Copy Offset" << 2 << QStringLiteral("1F0");
        QTest::newRow("menu-copy-offset-zero") << "Copy Offset" << 0 << QStringLiteral("0");
        QTest::newRow("selecting-alone-copies-nothing") << "none" << 1 << Untouched;
    }
    void copy() {
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(QString, expected);
        fillList(window().foundList());
        const QString pathBefore = txtPath()->text();
        clickRow(row);
        QTRY_COMPARE(lstFound()->selectionModel()->selectedRows().size(), 1);
        if (how == QLatin1String("keys")) {
            pressCopyKeys(lstFound());
        } else if (how != QLatin1String("none")) {
            // The right-click lands on the selected line, as a user's would.
            chooseFromMenu(openListMenu(rowCentre(row)), how);
        }
        QTRY_COMPARE(QApplication::clipboard()->text(), expected);
        QCOMPARE(txtPath()->text(), pathBefore);
        QCOMPARE(window().foundList().rowCount(), ListedLines.size());
    }

    // The menu offers its entries, enabled only while a line is selected, and Ctrl+C keeps
    // working after a menu that had nothing to copy.
    void menuFollowsSelection_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("nothing-clicked") << "";
        QTest::newRow("line-unselected-with-ctrl") << "unselect";
        QTest::newRow("list-cleared") << "clear";
    }
    void menuFollowsSelection() {
        QFETCH(QString, before);
        fillList(window().foundList());
        if (before == QLatin1String("unselect")) {
            clickRow(1);
            clickRow(1, Qt::ControlModifier);
            QTRY_VERIFY(lstFound()->selectionModel()->selectedRows().isEmpty());
            // The unselected line is still the current one: copying it would be wrong.
            QCOMPARE(lstFound()->currentIndex().row(), 1);
        } else if (before == QLatin1String("clear")) {
            clickRow(1);
            QTest::mouseClick(control<QPushButton>(window(), QStringLiteral("cmdClear")),
                              Qt::LeftButton);
            QTRY_COMPARE(window().foundList().rowCount(), 0);
            fillList(window().foundList());
        }
        pressCopyKeys(lstFound());
        QCOMPARE(QApplication::clipboard()->text(), Untouched);

        QMenu* menu = openListMenu(lstFound()->viewport()->rect().bottomLeft() + QPoint(5, -5));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        QCOMPARE(entries, (QStringList{QStringLiteral("Copy"), QStringLiteral("Copy Offset"),
                                       QStringLiteral("Show Bytes")}));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        clickRow(2);
        pressCopyKeys(lstFound());
        QTRY_COMPARE(QApplication::clipboard()->text(), ListedLines[2]);
    }

    // Ctrl+C belongs to the list only while it has the focus; the text boxes copy their text.
    void copyKeysInTextBoxCopyItsText() {
        fillList(window().foundList());
        clickRow(0);
        txtSearch()->setText(QStringLiteral("345"));
        txtSearch()->selectAll();
        pressCopyKeys(txtSearch());
        QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("345"));
    }

    // Dropping onto the window: where it lands, what is dropped, what the path box then holds.
    void drop_data() {
        QTest::addColumn<QString>("over");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("actions");
        QTest::addColumn<QString>("taken"); // the dropped name the path box gets; empty: refused
        const int copyOrMove = Qt::CopyAction | Qt::MoveAction;
        const QStringList one = {QStringLiteral("file:game.nes")};
        QTest::newRow("file-over-list") << "lstFound" << one << copyOrMove << "game.nes";
        QTest::newRow("file-over-path-box") << "txtPath" << one << copyOrMove << "game.nes";
        QTest::newRow("file-over-search-box") << "txtSearch" << one << copyOrMove << "game.nes";
        QTest::newRow("file-over-button") << "cmdSearch" << one << copyOrMove << "game.nes";
        QTest::newRow("several-files-take-first")
            << "lstFound" << QStringList{"file:b.bin", "file:a.bin"} << copyOrMove << "b.bin";
        QTest::newRow("link-only-drag") << "lstFound" << one << int(Qt::LinkAction) << "game.nes";
        QTest::newRow("file-gone-meanwhile")
            << "lstFound" << QStringList{"gone:gone.nes"} << copyOrMove << "gone.nes";
        QTest::newRow("name-with-blanks-and-percent")
            << "lstFound" << QStringList{"file:my game 100%.nes"} << copyOrMove
            << "my game 100%.nes";
        QTest::newRow("folder-refused")
            << "lstFound" << QStringList{"dir:saves"} << copyOrMove << "";
        // Names beyond ASCII, which Explorer hands over as UTF-8 in the URL and Windows takes as
        // UTF-16: the folder is still seen to be one.
        QTest::newRow("name-beyond-ascii")
            << "lstFound" << QStringList{QStringLiteral("file:caf\u00E9 \u30C9\u30E9.nes")}
            << copyOrMove << QStringLiteral("caf\u00E9 \u30C9\u30E9.nes");
        QTest::newRow("folder-beyond-ascii-refused")
            << "lstFound" << QStringList{QStringLiteral("dir:\u30BB\u30FC\u30D6 \u00E9")}
            << copyOrMove << "";
        QTest::newRow("folder-first-refuses-all")
            << "lstFound" << QStringList{"dir:saves", "file:a.bin"} << copyOrMove << "";
        QTest::newRow("web-url-refused-over-search-box")
            << "txtSearch" << QStringList{"https://example.org/game.nes"} << copyOrMove << "";
        QTest::newRow("web-url-refused-over-path-box")
            << "txtPath" << QStringList{"https://example.org/game.nes"} << copyOrMove << "";
        QTest::newRow("move-only-drag-refused") << "lstFound" << one << int(Qt::MoveAction) << "";
    }
    void drop() {
        QFETCH(QString, over);
        QFETCH(QStringList, items);
        QFETCH(int, actions);
        QFETCH(QString, taken);
        QList<QUrl> urls;
        for (const QString& item : items) {
            urls << urlOf(item);
        }
        // File managers offer the URLs as text too, which a text box would paste.
        QMimeData mime;
        mime.setUrls(urls);
        QStringList asText;
        for (const QUrl& url : urls) {
            asText << url.toString();
        }
        mime.setText(asText.join(QLatin1Char('\n')));
        const QString pathBefore = txtPath()->text();
        const QString searchBefore = txtSearch()->text();
        QWidget* target = dropTarget(control<QWidget>(window(), over));
        QVERIFY(target != nullptr);
        const auto possible = Qt::DropActions(actions);

        QDragEnterEvent enter(QPoint(2, 2), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), !taken.isEmpty());
        if (enter.isAccepted()) {
            // The source must never be told to move: it would delete the file.
            QVERIFY(enter.dropAction() == Qt::CopyAction || enter.dropAction() == Qt::LinkAction);
        }
        // Delivered even when refused, so a refusal that only shows in the drag cursor fails.
        QDropEvent dropped(QPointF(2, 2), possible, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);

        QCOMPARE(txtSearch()->text(), searchBefore);
        if (taken.isEmpty()) {
            QCOMPARE(txtPath()->text(), pathBefore);
            return;
        }
        QCOMPARE(txtPath()->text(), QDir::toNativeSeparators(m_dir->filePath(taken)));
        // As if typed: one Undo brings the earlier path back.
        txtPath()->undo();
        QCOMPARE(txtPath()->text(), pathBefore);
    }

    // The menu's icon is the window's icon, pixel for pixel, and so is the icon that Explorer
    // shows for tamrack.exe.
    void iconIsTheWindowIcon_data() {
        QTest::addColumn<QString>("shown");
        QTest::newRow("window") << QStringLiteral(":/tamrack/tamrack.xpm");
        QTest::newRow("windows-executable")
            << QStringLiteral(TAMRACK_SOURCE_DIR "/main_window/resources/tamrack.ico");
    }
    void iconIsTheWindowIcon() {
        QFETCH(QString, shown);
        const QImage windowIcon =
            QImage(shown).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage menuIcon = QImage(QStringLiteral(TAMRACK_SOURCE_DIR "/packaging/tamrack.png"))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(menuIcon.size(), QSize(32, 32));
        QCOMPARE(windowIcon.size(), QSize(32, 32));
        QSet<QRgb> colours;
        for (int y = 0; y < menuIcon.height(); ++y) {
            for (int x = 0; x < menuIcon.width(); ++x) {
                const QRgb shown = windowIcon.pixel(x, y);
                QVERIFY2(menuIcon.pixel(x, y) == shown,
                         qPrintable(QStringLiteral("pixel %1,%2: %3 in the menu's, %4 in the "
                                                   "window's")
                                        .arg(x)
                                        .arg(y)
                                        .arg(menuIcon.pixel(x, y), 8, 16)
                                        .arg(shown, 8, 16)));
                colours.insert(shown);
            }
        }
        QVERIFY(colours.size() <= 16);
    }

    // The menu entry starts this program with this icon, and the desktop's own checker takes
    // it.
    void desktopEntryIsValid() {
        const QString entry = QStringLiteral(TAMRACK_SOURCE_DIR "/packaging/tamrack.desktop");
        QSettings read(entry, QSettings::IniFormat);
        read.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(read.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(read.value(QStringLiteral("Name")).toString(), QStringLiteral("Tamrack"));
        QCOMPARE(read.value(QStringLiteral("Exec")).toString(), QStringLiteral("tamrack"));
        QCOMPARE(read.value(QStringLiteral("Icon")).toString(), QStringLiteral("tamrack"));

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty()) {
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        }
        QProcess check;
        check.start(validator, {entry});
        QVERIFY(check.waitForFinished(60000));
        const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
        QVERIFY2(check.exitCode() == 0, said.constData());
        QVERIFY2(said.isEmpty(), said.constData());
    }
};

QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
