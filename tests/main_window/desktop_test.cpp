// What the windows offer a desktop user beyond their commands, through the real widgets: copying
// from the list of hits, dropping a file onto the main window, the names a screen reader speaks,
// captions that fit at any scale, and the icon and menu entry that an install puts in place.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/platform_file_system_source.h"
#include "main_window/found_list_model.h"
#include "main_window/frm.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

using tamrack::frm;

namespace {

const QString Untouched = QStringLiteral("clipboard before");

template <typename T> T* control(QWidget& window, const QString& name) {
    auto* found = window.findChild<T*>(name);
    if (found == nullptr) {
        qFatal("control %s not found", qPrintable(name));
    }
    return found;
}

// The three hits every copy case starts from, as the list shows them.
const QStringList ListedLines = {QStringLiteral("0-  132435"), QStringLiteral("A-  031425"),
                                 QStringLiteral("1F0-  F3E4D5")};

void fillList(tamrack::FoundListModel& model) {
    QByteArray bytes(0x200, '\0');
    const auto put = [&bytes](int at, std::array<char, 3> run) {
        for (int i = 0; i < 3; ++i) {
            bytes[at + i] = run[static_cast<std::size_t>(i)];
        }
    };
    put(0x0, {'\x13', '\x24', '\x35'});
    put(0xA, {'\x03', '\x14', '\x25'});
    put(0x1F0, {'\xF3', '\xE4', '\xD5'});
    const std::array<std::uint64_t, 3> offsets = {0x0, 0xA, 0x1F0};
    model.beginSearch(3);
    model.append(offsets, {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           static_cast<std::size_t>(bytes.size())});
    model.publish();
}

// The widget a drag over `w` reaches first: the nearest one that takes drops, as the window
// system integration finds it.
QWidget* dropTarget(QWidget* w) {
    while (w != nullptr && !w->acceptDrops()) {
        w = w->parentWidget();
    }
    return w;
}

// Walks a window's accessibility tree as a screen reader sees it and gives the name of every
// node that stands for a named widget.
void collectNames(QAccessibleInterface* node, QHash<QString, QString>& names, int depth = 0) {
    if (node == nullptr || depth > 8) {
        return;
    }
    if (node->object() != nullptr && !node->object()->objectName().isEmpty()) {
        names.insert(node->object()->objectName(), node->text(QAccessible::Name));
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectNames(node->child(i), names, depth + 1);
    }
}

QString withoutAccessKey(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

bool scaledRun() {
    return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 1;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frm> m_window;
    std::unique_ptr<tamrack::FileSystemSource> m_source;

    frm& window() { return *m_window; }
    QListView* lstFound() { return control<QListView>(window(), QStringLiteral("lstFound")); }
    QLineEdit* txtPath() { return control<QLineEdit>(window(), QStringLiteral("txtPath")); }
    QLineEdit* txtSearch() { return control<QLineEdit>(window(), QStringLiteral("txtSearch")); }
    QMenu* listMenu() { return control<QMenu>(*lstFound(), QStringLiteral("lstFoundMenu")); }

    QPoint rowCentre(int row) {
        return lstFound()->visualRect(lstFound()->model()->index(row, 0)).center();
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(lstFound()->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }
    // Right-clicks at `where` in the list and waits for its menu. The window system turns a
    // right press into a context menu request; a test sends both itself.
    QMenu* openMenu(QPoint where) {
        QWidget* viewport = lstFound()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, where);
        QContextMenuEvent request(QContextMenuEvent::Mouse, where, viewport->mapToGlobal(where));
        QApplication::sendEvent(viewport, &request);
        QMenu* menu = listMenu();
        [&] { QTRY_VERIFY(menu->isVisible()); }();
        return menu;
    }
    QAction* menuEntry(QMenu* menu, const QString& text) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }
    void pressCopyKeys(QWidget* where) {
        where->setFocus();
        QTRY_VERIFY(where->hasFocus());
        QTest::keySequence(where, QKeySequence::Copy);
    }
    QString makeFile(const QString& name) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("\x13\x24\x35");
        return path;
    }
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
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_window = std::make_unique<frm>(m_dir->path());
        window().show();
        window().activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &window());
        QApplication::clipboard()->setText(Untouched);
    }
    void cleanup() {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        m_window.reset();
        m_dir.reset();
    }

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
            QMenu* menu = openMenu(rowCentre(row));
            QAction* entry = menuEntry(menu, how);
            QVERIFY2(entry != nullptr, qPrintable(how));
            QVERIFY(entry->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            QTRY_VERIFY(!menu->isVisible());
        }
        QTRY_COMPARE(QApplication::clipboard()->text(), expected);
        QCOMPARE(txtPath()->text(), pathBefore);
        QCOMPARE(window().foundList().rowCount(), ListedLines.size());
    }

    // The menu offers its two entries, enabled only while a line is selected, and Ctrl+C keeps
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

        QMenu* menu = openMenu(lstFound()->viewport()->rect().bottomLeft() + QPoint(5, -5));
        QStringList entries;
        for (QAction* action : menu->actions()) {
            entries << action->text();
            QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
        QCOMPARE(entries, (QStringList{QStringLiteral("Copy"), QStringLiteral("Copy Offset")}));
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

    // The name a screen reader speaks for every control, found through the window's
    // accessibility tree as the reader finds it.
    void accessibleNames_data() {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        const auto row = [](const char* win, const char* name, const char* spoken) {
            QTest::addRow("%s-%s", win, name) << win << name << spoken;
        };
        row("frm", "lblPrompt", "Enter data lengths in hex:");
        row("frm", "highbyte", "Use High Bits");
        row("frm", "txtSearch", "Enter data lengths in hex:");
        row("frm", "cmdSearch", "Search");
        row("frm", "cmdStop", "Stop");
        row("frm", "cmdClear", "Clear List");
        row("frm", "cmdExit", "Exit");
        row("frm", "txtPath", "File path");
        row("frm", "cmdBrowse", "Browse...");
        row("frm", "lstFound", "Found");
        row("frmBrowse", "DriveBox", "Drive");
        row("frmBrowse", "DirList", "Folders");
        row("frmBrowse", "FileList", "Files");
        row("frmBrowse", "txtFileType", "File pattern");
        row("frmBrowse", "cmdOK", "OK");
        row("frmBrowse", "cmdCancel", "Cancel");
        row("frmBrowse", "txtFileName", "File name");
    }
    void accessibleNames() {
        QFETCH(QString, windowName);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        std::unique_ptr<tamrack::frmBrowse> browse;
        QWidget* top = &window();
        if (windowName == QLatin1String("frmBrowse")) {
            m_source = tamrack::MakePlatformFileSystemSource();
            browse = std::make_unique<tamrack::frmBrowse>(*m_source);
            browse->show();
            top = browse.get();
        }
        QHash<QString, QString> names;
        collectNames(QAccessible::queryAccessibleInterface(top), names);
        QVERIFY2(names.contains(name), "not in the accessibility tree");
        auto* widget = control<QWidget>(*top, name);
        QCOMPARE(widget->accessibleName(), spoken);
#ifdef Q_OS_UNIX
        // Qt on Linux and other Unix systems names a drop-down list by the entry it shows
        // (the AT-SPI bridge relates it to a label instead); elsewhere its own name is spoken.
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            spoken = box->currentText();
        }
#endif
        QCOMPARE(names.value(name), spoken);
    }

    // No control that a reader stops at is silent, the drive box's drop-down list included.
    void everyControlHasAName_data() {
        QTest::addColumn<QString>("windowName");
        QTest::newRow("frm") << "frm";
        QTest::newRow("frmBrowse") << "frmBrowse";
    }
    void everyControlHasAName() {
        QFETCH(QString, windowName);
        std::unique_ptr<tamrack::frmBrowse> browse;
        QWidget* top = &window();
        if (windowName == QLatin1String("frmBrowse")) {
            m_source = tamrack::MakePlatformFileSystemSource();
            browse = std::make_unique<tamrack::frmBrowse>(*m_source);
            browse->show();
            top = browse.get();
        }
        QStringList silent;
        int controls = 0;
        const std::function<void(QAccessibleInterface*, int)> visit =
            [&](QAccessibleInterface* node, int depth) {
                if (node == nullptr || depth > 8) {
                    return;
                }
                switch (node->role()) {
                case QAccessible::PushButton:
                case QAccessible::CheckBox:
                case QAccessible::EditableText:
                case QAccessible::StaticText:
                case QAccessible::List:
                case QAccessible::ComboBox:
                    ++controls;
                    if (node->text(QAccessible::Name).isEmpty()) {
                        silent << QStringLiteral("%1 (role %2)")
                                      .arg(node->object() ? node->object()->objectName()
                                                          : QString())
                                      .arg(node->role());
                    }
                    break;
                default:
                    break;
                }
                for (int i = 0; i < node->childCount(); ++i) {
                    visit(node->child(i), depth + 1);
                }
            };
        visit(QAccessible::queryAccessibleInterface(top), 0);
        QVERIFY(controls >= 7);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    // The lines of the list are read out as shown.
    void listLinesAreReadable() {
        fillList(window().foundList());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lstFound());
        QVERIFY(list != nullptr);
        QStringList read;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            if (item != nullptr && item->role() == QAccessible::ListItem) {
                read << item->text(QAccessible::Name);
            }
        }
        QCOMPARE(read, ListedLines);
    }

    // Every caption fits its control in the font the window asks for; this test also runs at
    // scale 2, where the window is drawn with twice the pixels.
    void captionsFit_data() {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("name");
        for (const char* name : {"lblPrompt", "highbyte", "cmdSearch", "cmdStop", "cmdClear",
                                 "cmdExit", "cmdBrowse"}) {
            QTest::addRow("frm-%s", name) << "frm" << name;
        }
        for (const char* name : {"cmdOK", "cmdCancel"}) {
            QTest::addRow("frmBrowse-%s", name) << "frmBrowse" << name;
        }
    }
    void captionsFit() {
        QFETCH(QString, windowName);
        QFETCH(QString, name);
        std::unique_ptr<tamrack::frmBrowse> browse;
        QWidget* top = &window();
        if (windowName == QLatin1String("frmBrowse")) {
            m_source = tamrack::MakePlatformFileSystemSource();
            browse = std::make_unique<tamrack::frmBrowse>(*m_source);
            browse->show();
            top = browse.get();
        }
        QWidget* widget = control<QWidget>(*top, name);
        QRect room;
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            room = label->contentsRect();
            caption = label->text();
        } else {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            QVERIFY(button != nullptr);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool isCheck = qobject_cast<QCheckBox*>(button) != nullptr;
            room = button->style()->subElementRect(isCheck ? QStyle::SE_CheckBoxContents
                                                           : QStyle::SE_PushButtonContents,
                                                   &option, button);
            caption = withoutAccessKey(button->text());
        }
        const int needed = widget->fontMetrics().horizontalAdvance(caption);
        QVERIFY2(needed <= room.width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                        .arg(caption)
                                                        .arg(needed)
                                                        .arg(room.width())));
        QVERIFY(widget->fontMetrics().height() <= room.height());
    }

    // At scale 2 the window keeps its layout and draws it with twice the pixels.
    void scalesAsAWhole() {
        if (!scaledRun()) {
            QSKIP("checked in the run with QT_SCALE_FACTOR=2");
        }
        QCOMPARE(window().devicePixelRatio(), 2.0);
        QCOMPARE(window().size(), QSize(312, 249));
        QCOMPARE(window().grab().size(), QSize(624, 498));
    }

    // The menu's icon is the window's icon, pixel for pixel.
    void iconIsTheWindowIcon() {
        const QImage windowIcon = QImage(QStringLiteral(":/tamrack/tamrack.xpm"))
                                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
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
