// The byte viewer driven through the real windows: opened from the list of hits, marking the
// run and its compared halves, moving through files of any size in bounded memory, files that
// change under it, and copying.

#include "byte_viewer/byte_rows.h"
#include "byte_viewer/byte_rows_view.h"
#include "byte_viewer/byte_viewer.h"
#include "main_window/frm.h"
#include "shared/searched_file.h"
#include "shared/ui/path_text.h"
#include "tests/support/test_files.h"
#include "tests/support/window_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <windows.h>
// psapi.h needs windows.h before it.
#include <psapi.h>
#else
#include <unistd.h>
#endif

using namespace tamrack;
using tamrack::testing::control;
using tamrack::testing::DuringScan;

namespace {

const QString Untouched = QStringLiteral("clipboard before");

// This process's resident memory, in bytes.
std::uint64_t residentBytes() {
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
#else
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
#endif
}

QByteArray bytesOf(const char* hex) {
    return QByteArray::fromHex(hex);
}

// Writes the file of the path bytes `path` (whatever its name's encoding) whole.
bool writeBytes(const std::string& path, const QByteArray& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return out.good();
}

} // namespace

class ByteViewerTest : public QObject, public testing::WindowFixture {
    Q_OBJECT

private:
    void search(const QString& path, const QString& digits, Qt::CheckState bits = Qt::Unchecked) {
        control<QCheckBox>(window(), "highbyte")->setCheckState(bits);
        testing::Search(window(), path, digits);
    }
    // The viewers open now.
    QList<ByteViewer*> viewers() {
        QList<ByteViewer*> open;
        for (ByteViewer* viewer : window().findChildren<ByteViewer*>()) {
            if (viewer->isVisible()) {
                open << viewer;
            }
        }
        return open;
    }
    ByteViewer* viewerOf(const QString& path) {
        for (ByteViewer* viewer : viewers()) {
            if (viewer->hit().filePath == PathToBytes(path).toStdString()) {
                return viewer;
            }
        }
        return nullptr;
    }
    // Opens the hit of a row as a user does: "Show Bytes" in the list's menu, or a double-click.
    void openRow(int row, const QString& how = QStringLiteral("double-click")) {
        QWidget* viewport = lstFound()->viewport();
        if (how == QLatin1String("double-click")) {
            // A double-click opens only over the row its first press went to.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, rowCentre(row));
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, rowCentre(row));
            return;
        }
        clickRow(row);
        chooseFromMenu(openListMenu(rowCentre(row)), QStringLiteral("Show Bytes"));
    }
    static QString statusOf(ByteViewer* viewer) {
        return control<QLabel>(*viewer, "lblHit")->text();
    }
    // How bytes are marked, read from the pixels drawn: for each byte its high digit, its low
    // digit and its character, "c" in the compared colour, "r" in the run's colour, "." in
    // neither; bytes apart by a blank.
    static QString marksOf(ByteRowsView& view, std::uint64_t first, std::uint64_t count) {
        const auto mark = [&view](const std::function<QRect()>& cellOf) {
            QRect cell = cellOf();
            if (cell.isEmpty()) {
                return QLatin1Char('?');
            }
            // A row can be wider than the window (at scale 2 it is): bring the cell into sight
            // as a user would, sideways.
            if (cell.left() < 0 || cell.right() >= view.viewport()->width()) {
                QScrollBar* across = view.horizontalScrollBar();
                across->setValue(across->value() + cell.left() - view.viewport()->width() / 2);
                cell = cellOf();
            }
            const QImage image = view.viewport()->grab().toImage();
            const qreal scale = image.devicePixelRatio();
            // The top pixel row of a cell is above every glyph.
            const QPoint at(qRound((cell.left() + cell.width() / 2) * scale),
                            qRound(cell.top() * scale));
            const QColor colour = image.pixelColor(at);
            return colour == ByteRowsView::comparedColour() ? QLatin1Char('c')
                   : colour == ByteRowsView::runColour()    ? QLatin1Char('r')
                                                            : QLatin1Char('.');
        };
        QStringList marks;
        for (std::uint64_t at = first; at < first + count; ++at) {
            marks << QString(mark([&] { return view.digitRect(at, 0); })) + mark([&] {
                         return view.digitRect(at, 1);
                     }) + mark([&] { return view.charRect(at); });
        }
        view.horizontalScrollBar()->setValue(0);
        return marks.join(QLatin1Char(' '));
    }
    // The line shown for the row holding `byteOffset`.
    static QString lineOf(ByteRowsView& view, std::uint64_t byteOffset) {
        const std::uint64_t row = byteOffset / ByteRowsView::BytesPerRow;
        const QStringList lines = view.shownLines();
        if (row < view.topRow() || row - view.topRow() >= std::uint64_t(lines.size())) {
            return QStringLiteral("(not shown)");
        }
        return lines[static_cast<int>(row - view.topRow())];
    }
    static void pressInView(ByteRowsView& view, std::uint64_t byteOffset,
                            Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          view.digitRect(byteOffset, 0).center());
    }
    static void dragInView(ByteRowsView& view, std::uint64_t from, std::uint64_t to) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, view.digitRect(from, 0).center());
        QTest::mouseMove(view.viewport(), view.digitRect(to, 1).center());
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, view.digitRect(to, 1).center());
    }
    static QMenu* openViewMenu(ByteRowsView& view, QPoint where) {
        QContextMenuEvent request(QContextMenuEvent::Mouse, where,
                                  view.viewport()->mapToGlobal(where));
        QApplication::sendEvent(view.viewport(), &request);
        auto* menu = view.findChild<QMenu*>(QStringLiteral("byteViewMenu"));
        [&] { QTRY_VERIFY(menu != nullptr && menu->isVisible()); }();
        return menu;
    }
private slots:
    void init() {
        openWindow(Shown::Active);
        QApplication::clipboard()->setText(Untouched);
    }
    void cleanup() {
        SearchedFile::SetReadFaultHookForTesting({});
        closeWindow();
    }

    // Both ways of asking open a viewer titled with the file and the offset, with the hit's row
    // in the middle of the rows shown and the settings file left as it was.
    void opensOnTheHit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("menu-show-bytes") << "menu";
        QTest::newRow("double-click") << "double-click";
    }
    void opensOnTheHit() {
        QFETCH(QString, how);
        QByteArray bytes(0x10000, '\0');
        bytes.replace(0x10, 3, bytesOf("132435"));
        bytes.replace(0x8005, 3, bytesOf("132435"));
        const QString path = writeFile("hits.bin", bytes);
        search(path, "345");
        QCOMPARE(testing::listLines(window()),
                 (QStringList{QStringLiteral("10-  132435"), QStringLiteral("8005-  132435")}));
        openRow(1, how);
        QTRY_COMPARE(viewers().size(), 1);
        ByteViewer* viewer = viewers().first();
        QCOMPARE(viewer->windowTitle(), QStringLiteral("hits.bin - 8005"));
        QCOMPARE(statusOf(viewer), QStringLiteral("Hit at 8005: 3 bytes, low bits compared"));
        QVERIFY(!viewer->isModal());
        QVERIFY(viewer->isWindow());
        QVERIFY(viewer->minimumSize().width() < viewer->maximumSize().width());
        ByteRowsView& view = viewer->view();
        const std::uint64_t hitRow = 0x8005 / 16;
        QCOMPARE(view.topRow(), hitRow - static_cast<std::uint64_t>((view.rowsShown() - 1) / 2));
        QCOMPARE(lineOf(view, 0x8005), QStringLiteral("00008000  00 00 00 00 00 13 24 35  00 00 "
                                                      "00 00 00 00 00 00  ......$5........"));
        // Resizing keeps the hit in the middle until the user moves.
        viewer->resize(viewer->width(), viewer->height() + 200);
        QTRY_COMPARE(view.topRow(),
                     hitRow - static_cast<std::uint64_t>((view.rowsShown() - 1) / 2));
        // The list is as it was, and nothing went to the settings.
        QCOMPARE(window().foundList().rowCount(), 2);
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("Tamrack.cfg"))));
        QTest::keyClick(&view, Qt::Key_Escape);
        QTRY_VERIFY(viewers().isEmpty());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("Tamrack.cfg"))));
    }

    // The title names the file alone, whatever its name and the separators of its path: on
    // Windows a path typed with backslashes, and a name beyond the ANSI code page.
    void titleNamesTheFileAlone_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nativeSeparators");
        QTest::newRow("as-given") << "hits.bin" << false;
        QTest::newRow("native-separators") << "hits.bin" << true;
        QTest::newRow("beyond-ascii")
            << QStringLiteral("caf\u00E9 \u30C9\u30E9\u30B4\u30F3.bin") << true;
    }
    void titleNamesTheFileAlone() {
        QFETCH(QString, name);
        QFETCH(bool, nativeSeparators);
        QString path = writeFile(name, bytesOf("00132435"));
        if (nativeSeparators) {
            path = QDir::toNativeSeparators(path);
        }
        search(path, "345");
        QCOMPARE(window().foundList().rowCount(), 1);
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        QCOMPARE(viewers().first()->windowTitle(), name + QStringLiteral(" - 1"));
        QCOMPARE(statusOf(viewers().first()),
                 QStringLiteral("Hit at 1: 3 bytes, low bits compared"));
    }

    // Selecting a line opens nothing, and Enter in the list still presses Search.
    void selectingAndEnterOpenNothing() {
        const QString path = writeFile("two.bin", bytesOf("0013243500132435"));
        search(path, "345");
        QCOMPARE(window().foundList().rowCount(), 2);
        clickRow(1);
        QTRY_COMPARE(lstFound()->selectionModel()->selectedRows().size(), 1);
        lstFound()->setFocus();
        QTest::keyClick(lstFound(), Qt::Key_Down);
        QTest::keyClick(lstFound(), Qt::Key_Return);
        QTRY_COMPARE(window().foundList().rowCount(), 4);
        QApplication::processEvents();
        QVERIFY(viewers().isEmpty());
    }

    // One viewer a file: another hit of the same file moves it, a hit of another file (another
    // search, other bits) opens a viewer of its own, and each marks its own search's choice.
    void oneViewerPerFile() {
        const QString first = writeFile("a.bin", bytesOf("00132435132435"));
        const QString second = writeFile("b.bin", bytesOf("0031425300"));
        search(first, "345");
        search(second, "345", Qt::Checked);
        QCOMPARE(testing::listLines(window()),
                 (QStringList{QStringLiteral("1-  132435"), QStringLiteral("4-  132435"),
                              QStringLiteral("1-  314253")}));
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        ByteViewer* viewer = viewerOf(first);
        QVERIFY(viewer != nullptr);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("a.bin - 1"));
        openRow(1, QStringLiteral("menu"));
        QTRY_COMPARE(viewer->windowTitle(), QStringLiteral("a.bin - 4"));
        QCOMPARE(viewers().size(), 1);
        QCOMPARE(marksOf(viewer->view(), 3, 4), QStringLiteral("... rcr rcr rcr"));
        openRow(2);
        QTRY_COMPARE(viewers().size(), 2);
        ByteViewer* other = viewerOf(second);
        QVERIFY(other != nullptr);
        QCOMPARE(other->windowTitle(), QStringLiteral("b.bin - 1"));
        QCOMPARE(statusOf(other), QStringLiteral("Hit at 1: 3 bytes, high bits compared"));
        QCOMPARE(marksOf(other->view(), 0, 5), QStringLiteral("... crr crr crr ..."));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("a.bin - 4"));
        // A closed viewer is not moved: its file's next hit opens a fresh one.
        QTest::keyClick(&viewer->view(), Qt::Key_Escape);
        QTRY_COMPARE(viewers().size(), 1);
        openRow(0);
        QTRY_COMPARE(viewers().size(), 2);
        QCOMPARE(viewerOf(first)->windowTitle(), QStringLiteral("a.bin - 1"));
    }

    // The run is marked, and within it the half the search compared.
    void marksTheRunAndTheComparedHalf_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("first"); // the first byte of those checked
        QTest::addColumn<QString>("marks");
        QTest::newRow("low-bits") << bytesOf("0013243546") << int(Qt::Unchecked)
                                  << "Hit at 1: 3 bytes, low bits compared" << 0
                                  << "... rcr rcr rcr ...";
        QTest::newRow("high-bits")
            << bytesOf("0031425364") << int(Qt::Checked) << "Hit at 1: 3 bytes, high bits compared"
            << 0 << "... crr crr crr ...";
        QTest::newRow("whole-bytes")
            << bytesOf("1003040516") << int(Qt::PartiallyChecked)
            << "Hit at 1: 3 bytes, whole bytes compared" << 0 << "... ccr ccr ccr ...";
        QTest::newRow("run-across-rows")
            << bytesOf("000000000000000000000000000000132435000000") << int(Qt::Unchecked)
            << "Hit at F: 3 bytes, low bits compared" << 0xE << "... rcr rcr rcr ...";
    }
    void marksTheRunAndTheComparedHalf() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bits);
        QFETCH(QString, status);
        QFETCH(int, first);
        QFETCH(QString, marks);
        search(writeFile("marks.bin", bytes), "345", Qt::CheckState(bits));
        QCOMPARE(window().foundList().rowCount(), 1);
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        QCOMPARE(statusOf(viewers().first()), status);
        ByteRowsView& view = viewers().first()->view();
        QTRY_COMPARE(marksOf(view, std::uint64_t(first), 5), marks);
        // A selection over the run keeps the compared half underlined; the colours give way.
        view.select(std::uint64_t(first), std::uint64_t(first) + 4);
        QTRY_VERIFY(!marksOf(view, std::uint64_t(first), 5).contains(QLatin1Char('r')));
    }

    // The first and last rows of a file, a short last row included, reached with the keys.
    void firstAndLastRows_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("listRow"); // the hit opened: 0 the first, -1 the last
        QTest::addColumn<QString>("hitLine");
        QTest::addColumn<QString>("lastLine");
        const QString firstLine = QStringLiteral(
            "00000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  ................");
        const QString fullLast = QStringLiteral(
            "000000F0  F0 F1 F2 F3 F4 F5 F6 F7  F8 F9 FA FB FC FD FE FF  ................");
        const QString shortLast =
            QStringLiteral("00000100  00 01 02 03 04") + QString(36, QLatin1Char(' ')) + ".....";
        QTest::newRow("hit-in-first-row") << 0x100 << 0 << firstLine << fullLast;
        QTest::newRow("hit-in-last-row") << 0x100 << -1 << fullLast << fullLast;
        QTest::newRow("hit-in-short-last-row") << 0x105 << -1 << shortLast << shortLast;
    }
    void firstAndLastRows() {
        QFETCH(int, length);
        QFETCH(int, listRow);
        QFETCH(QString, hitLine);
        QFETCH(QString, lastLine);
        QByteArray bytes(length, '\0');
        for (int i = 0; i < length; ++i) {
            bytes[i] = char(i & 0xFF);
        }
        search(writeFile("rows.bin", bytes), "234");
        const int rows = window().foundList().rowCount();
        QVERIFY(rows > 1);
        const int row = listRow < 0 ? rows - 1 : listRow;
        const FileHit hit = window().foundList().hitAt(row);
        openRow(row);
        QTRY_COMPARE(viewers().size(), 1);
        // Fewer rows shown than the file has, so that the keys have somewhere to go.
        ByteViewer* viewer = viewers().first();
        viewer->resize(viewer->width(), viewer->height() / 3);
        ByteRowsView& view = viewer->view();
        QTRY_VERIFY(view.rowsShown() < 12);
        QCOMPARE(lineOf(view, hit.byteOffset), hitLine);
        QCOMPARE(marksOf(view, hit.byteOffset, 3), QStringLiteral("rcr rcr rcr"));
        // Nothing is drawn past the file's end.
        QVERIFY(view.digitRect(std::uint64_t(length), 0).isEmpty());
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.shownLines().last(), lastLine);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.shownLines().last(), lastLine);
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.topRow(), 0u);
        QCOMPARE(view.shownLines().first(),
                 QStringLiteral("00000000  00 01 02 03 04 05 06 07  "
                                "08 09 0A 0B 0C 0D 0E 0F  ................"));
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.topRow(), 0u);
        QTest::keyClick(&view, Qt::Key_Down);
        QCOMPARE(view.topRow(), 1u);
    }

    // A sparse file larger than memory is shown to its last byte with only the rows shown read:
    // the process's memory stays where it was while the view goes through it.
    void scrollsAHugeFileInBoundedMemory_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("6-GiB") << (qint64(6) << 30)
                               << QStringLiteral("17FFFFFF0  00 00 00 00 00 00 00 00  00 00 00 00 "
                                                 "00 13 24 35  ..............$5");
        // Over 2^30 rows: each step of the scroll bar stands for several rows.
        QTest::newRow("40-GiB-scaled-scroll-bar")
            << (qint64(40) << 30)
            << QStringLiteral("9FFFFFFF0  00 00 00 00 00 00 00 00  00 00 00 00 00 13 24 35  "
                              "..............$5");
    }
    void scrollsAHugeFileInBoundedMemory() {
        QFETCH(qint64, length);
        QFETCH(QString, lastLine);
        const QString path = m_dir->filePath(QStringLiteral("huge.img"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (!file.resize(length)) {
                QSKIP("the file system takes no sparse file this large");
            }
            QVERIFY(file.seek(length - 3));
            QVERIFY(file.write(bytesOf("132435")) == 3);
        }
        // A search of a file this size would need its length in memory; the viewer is opened
        // on the hit as the list opens it.
        const auto hitOffset = static_cast<std::uint64_t>(length - 3);
        ByteViewer* viewer =
            ShowHitBytes(window(), {PathToBytes(path).toStdString(), BitChoice::Low, hitOffset, 3});
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        ByteRowsView& view = viewer->view();
        QCOMPARE(viewer->windowTitle(),
                 QStringLiteral("huge.img - ") + QString::number(hitOffset, 16).toUpper());
        QCOMPARE(view.fileLength(), std::uint64_t(length));
        QCOMPARE(view.shownLines().last(), lastLine);
        QCOMPARE(marksOf(view, hitOffset, 3), QStringLiteral("rcr rcr rcr"));

        const std::uint64_t before = residentBytes();
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.topRow(), 0u);
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(&view, Qt::Key_PageDown);
        }
        QCOMPARE(view.topRow(), std::uint64_t(200 * (view.rowsShown() - 1)));
        QScrollBar* bar = view.verticalScrollBar();
        const std::uint64_t rows = std::uint64_t(length) / 16;
        const std::uint64_t lastTop = rows - std::uint64_t(view.rowsShown());
        for (int step = 1; step <= 64; ++step) {
            bar->setValue(int(qint64(bar->maximum()) * step / 64));
            QVERIFY(view.shownLines().size() >= view.rowsShown());
        }
        QCOMPARE(view.topRow(), lastTop);
        QCOMPARE(view.shownLines().last(), lastLine);
        bar->setValue(bar->maximum() / 2);
        QVERIFY(view.topRow() > lastTop / 2 - lastTop / 100);
        QVERIFY(view.topRow() < lastTop / 2 + lastTop / 100);
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.topRow(), lastTop);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.topRow(), lastTop - 1);
        // Read once: two reads may differ, and a shrink must count as no growth.
        const std::uint64_t after = residentBytes();
        const std::uint64_t growth = after - std::min(after, before);
        QVERIFY2(growth < (std::uint64_t{16} << 20),
                 qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
    }

    // A file gone, shortened below the hit, replaced by a folder or failing to read, before the
    // viewer opens or while it is open, shows the failure in the program's words and no bytes.
    void fileChanges_data() {
        QTest::addColumn<bool>("whileOpen");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shown");
        const struct {
            const char* change;
            const char* shown;
        } changes[] = {
            {"deleted", "Error 53- File not found"},
            {"truncated-below-the-hit", "Error 62- Input past end of file"},
            {"truncated-to-nothing", "Error 62- Input past end of file"},
            {"replaced-by-a-folder", "Error 75- Path/File access error"},
            {"read-fails", "Error 57- Device I/O error"},
        };
        for (const bool whileOpen : {false, true}) {
            for (const auto& c : changes) {
                QTest::addRow("%s-%s", whileOpen ? "while-open" : "before-opening", c.change)
                    << whileOpen << c.change << c.shown;
            }
        }
    }
    void fileChanges() {
        QFETCH(bool, whileOpen);
        QFETCH(QString, change);
        QFETCH(QString, shown);
        QByteArray bytes(0x400, '\0');
        bytes.replace(0x300, 3, bytesOf("132435"));
        const QString path = writeFile("changes.bin", bytes);
        search(path, "345");
        QCOMPARE(window().foundList().rowCount(), 1);
        const auto apply = [&] {
            if (change == QLatin1String("deleted")) {
                QVERIFY(QFile::remove(path));
            } else if (change == QLatin1String("truncated-below-the-hit")) {
                QVERIFY(QFile::resize(path, 0x301));
            } else if (change == QLatin1String("truncated-to-nothing")) {
                QVERIFY(QFile::resize(path, 0));
            } else if (change == QLatin1String("replaced-by-a-folder")) {
                QVERIFY(QFile::remove(path));
                QVERIFY(QDir().mkdir(path));
            } else {
                SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
            }
        };
        if (!whileOpen) {
            apply();
        }
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        ByteViewer* viewer = viewers().first();
        ByteRowsView& view = viewer->view();
        if (whileOpen) {
            QCOMPARE(statusOf(viewer), QStringLiteral("Hit at 300: 3 bytes, low bits compared"));
            QVERIFY(!view.shownLines().isEmpty());
            apply();
            // A change to the file shows by itself; a read that fails shows at the next one.
            if (change == QLatin1String("read-fails")) {
                view.setFocus();
                QTest::keyClick(&view, Qt::Key_Down);
            }
        }
        QTRY_COMPARE(statusOf(viewer), shown);
        QVERIFY(view.shownLines().isEmpty());
        QVERIFY(view.digitRect(0x300, 1).isEmpty());
        QVERIFY(viewer->isVisible());

        // Once the file is back, the next move shows it again.
        SearchedFile::SetReadFaultHookForTesting({});
        if (QFileInfo(path).isDir()) {
            QVERIFY(QDir().rmdir(path));
        }
        writeFile(QStringLiteral("changes.bin"), bytes);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_Up);
        QTRY_COMPARE(statusOf(viewer), QStringLiteral("Hit at 300: 3 bytes, low bits compared"));
        QCOMPARE(lineOf(view, 0x300), QStringLiteral("00000300  13 24 35 00 00 00 00 00  00 00 00 "
                                                     "00 00 00 00 00  .$5............."));
    }

    // The viewer follows its file by name with no key pressed: deleted and then made again,
    // renamed over, or changed in place, also where the file's or its folder's name is not
    // UTF-8 by its bytes.
    void followsTheFileByItsName_data() {
        QTest::addColumn<QByteArray>("folder"); // under the test's folder; empty: that folder
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("between"); // shown after the first step of the change
        const QByteArray shiftJis("\x83\x8C\x83\x82\x83\x93.nes"); // not UTF-8
        QTest::newRow("deleted-then-made-again")
            << QByteArray() << QByteArray("again.bin") << "made-again"
            << "Error 53- File not found";
        QTest::newRow("renamed-over")
            << QByteArray() << QByteArray("renamed.bin") << "renamed-over" << QString();
#ifndef _WIN32
        // Windows names are UTF-16, which the program holds as UTF-8: no name there is other bytes.
        QTest::newRow("shift-jis-name-deleted-then-made-again")
            << QByteArray() << shiftJis << "made-again"
            << "Error 53- File not found";
        QTest::newRow("shift-jis-name-truncated-then-written-again")
            << QByteArray() << shiftJis << "truncated"
            << "Error 62- Input past end of file";
        QTest::newRow("shift-jis-folder-deleted-then-made-again")
            << QByteArray("\x83\x8C") << shiftJis << "made-again"
            << "Error 53- File not found";
#else
        Q_UNUSED(shiftJis);
#endif
    }
    void followsTheFileByItsName() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QString, change);
        QFETCH(QString, between);
        const std::string top = QFile::encodeName(m_dir->path()).toStdString() + "/" +
                                (folder.isEmpty() ? name : folder).toStdString();
        // QTemporaryDir removes by names it decodes, which miss the foreign ones.
        const auto removeForeign = qScopeGuard([&] {
            std::filesystem::remove_all(top);
            std::filesystem::remove(top + ".new");
        });
        std::string path = top;
        if (!folder.isEmpty()) {
            QVERIFY(std::filesystem::create_directory(top));
            path += "/" + name.toStdString();
        }
        QByteArray before(0x400, '\0');
        before.replace(0x300, 3, bytesOf("132435"));
        QByteArray after = before;
        after.replace(0x303, 2, "AB");
        QVERIFY(writeBytes(path, before));

        ByteViewer* viewer = ShowHitBytes(window(), {path, BitChoice::Low, 0x300, 3});
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        ByteRowsView& view = viewer->view();
        const QString hitShown = QStringLiteral("Hit at 300: 3 bytes, low bits compared");
        QCOMPARE(statusOf(viewer), hitShown);

        if (change == QLatin1String("made-again")) {
            QVERIFY(std::filesystem::remove(path));
        } else if (change == QLatin1String("truncated")) {
            QVERIFY(test_files::Truncate(path, 0x301));
        } else {
            const std::string other = path + ".new";
            QVERIFY(writeBytes(other, after));
            // std::filesystem's rename replaces on Windows too, where std::rename refuses.
            std::error_code renamed;
            std::filesystem::rename(other, path, renamed);
            QVERIFY2(!renamed, renamed.message().c_str());
        }
        if (!between.isEmpty()) {
            QTRY_COMPARE(statusOf(viewer), between);
            QVERIFY(writeBytes(path, after));
        }
        QTRY_COMPARE(lineOf(view, 0x300), QStringLiteral("00000300  13 24 35 41 42 00 00 00  00 "
                                                         "00 00 00 00 00 00 00  .$5AB..........."));
        QCOMPARE(statusOf(viewer), hitShown);

        // And it goes on following the file it now shows.
        QVERIFY(test_files::Truncate(path, 0x302));
        QTRY_COMPARE(statusOf(viewer), QStringLiteral("Error 62- Input past end of file"));
    }

    // The viewer opens wide enough for its file's longest offset, which takes nine digits from
    // 4 GiB on: no row is cut and nothing scrolls sideways, unless the screen is what limits it.
    void opensWideEnoughForTheFilesOffsets_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<int>("digits");
        QTest::newRow("64-KiB-eight-digits") << (qint64(64) << 10) << 8;
        QTest::newRow("5-GiB-nine-digits") << (qint64(5) << 30) << 9;
        QTest::newRow("100-GiB-ten-digits") << (qint64(100) << 30) << 10;
    }
    void opensWideEnoughForTheFilesOffsets() {
        QFETCH(qint64, length);
        QFETCH(int, digits);
        const QString path = m_dir->filePath(QStringLiteral("wide.img"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (!file.resize(length)) {
                QSKIP("the file system takes no sparse file this large");
            }
            QVERIFY(file.seek(length - 3));
            QVERIFY(file.write(bytesOf("132435")) == 3);
        }
        const auto hitOffset = static_cast<std::uint64_t>(length - 3);
        ByteViewer* viewer = ShowHitBytes(
            window(), {QFile::encodeName(path).toStdString(), BitChoice::Low, hitOffset, 3});
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        ByteRowsView& view = viewer->view();
        QCOMPARE(view.shownLines().last().indexOf(QLatin1Char(' ')), digits);
        const QRect screen = viewer->screen()->availableGeometry();
        if (viewer->width() < screen.width() * 8 / 10) {
            QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
            const std::uint64_t lastInRow = hitOffset | 15;
            QVERIFY(view.charRect(lastInRow).right() < view.viewport()->width());
        }
    }

    // Bytes selected with the mouse go to the clipboard as hex; the menu copies them too, and
    // the offset of the byte under the pointer.
    void copies_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drag-then-copy-keys") << "drag-keys"
                                             << "11 12 13";
        QTest::newRow("shift-click-across-rows") << "shift-click"
                                                 << "0E 0F 10 11 12";
        QTest::newRow("menu-copy") << "menu-copy"
                                   << "20 21 22";
        QTest::newRow("menu-copy-offset-of-hex-digit") << "menu-offset-hex"
                                                       << "2A";
        QTest::newRow("menu-copy-offset-of-character") << "menu-offset-char"
                                                       << "3F";
        QTest::newRow("nothing-selected-copies-nothing") << "keys-only" << Untouched;
        // Past 1 MiB a copy is refused with a word, rather than filling the clipboard.
        QTest::newRow("selection-too-large-copies-nothing") << "too-large" << Untouched;
        // Bytes selected that the file no longer holds are not copied as anything else.
        QTest::newRow("selection-past-a-shortened-end-copies-nothing") << "shortened" << Untouched;
    }
    void copies() {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        QByteArray bytes(0x40, '\0');
        for (int i = 0; i < bytes.size(); ++i) {
            bytes[i] = char(i);
        }
        if (how == QLatin1String("too-large")) {
            bytes.append(QByteArray(int(ByteRowsView::MaxCopyBytes), '\0'));
        }
        search(writeFile("copy.bin", bytes), "123");
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        ByteRowsView& view = viewers().first()->view();
        view.setFocus();
        QTRY_VERIFY(view.hasFocus());
        if (how == QLatin1String("drag-keys")) {
            dragInView(view, 0x11, 0x13);
            QTest::keySequence(&view, QKeySequence::Copy);
        } else if (how == QLatin1String("shift-click")) {
            pressInView(view, 0x0E);
            pressInView(view, 0x12, Qt::ShiftModifier);
            QTest::keySequence(&view, QKeySequence::Copy);
        } else if (how == QLatin1String("menu-copy")) {
            dragInView(view, 0x20, 0x22);
            chooseFromMenu(openViewMenu(view, view.digitRect(0x21, 0).center()),
                           QStringLiteral("Copy"));
        } else if (how == QLatin1String("menu-offset-hex")) {
            chooseFromMenu(openViewMenu(view, view.digitRect(0x2A, 1).center()),
                           QStringLiteral("Copy Offset"));
        } else if (how == QLatin1String("menu-offset-char")) {
            chooseFromMenu(openViewMenu(view, view.charRect(0x3F).center()),
                           QStringLiteral("Copy Offset"));
        } else if (how == QLatin1String("shortened")) {
            dragInView(view, 0x30, 0x3F);
            QVERIFY(QFile::resize(m_dir->filePath(QStringLiteral("copy.bin")), 0x38));
            QTest::keySequence(&view, QKeySequence::Copy);
            QTRY_VERIFY(statusOf(viewers().first())
                            .endsWith("Nothing copied: Error 62- Input past end of file"));
        } else if (how == QLatin1String("too-large")) {
            view.select(0, ByteRowsView::MaxCopyBytes);
            QTest::keySequence(&view, QKeySequence::Copy);
            QTRY_VERIFY(
                statusOf(viewers().first()).endsWith("Select at most 1048576 bytes to copy."));
        } else {
            QTest::keySequence(&view, QKeySequence::Copy);
        }
        QTRY_COMPARE(QApplication::clipboard()->text(), expected);
    }

    // While a search runs, a hit already listed opens in a viewer that moves and reads.
    void usableDuringASearch() {
        const QString path = busyFile();
        bool searching = false;
        QString title;
        QString line;
        DuringScan(window(), [&] {
            searching = window().Searching != 0;
            openRow(0);
            if (viewers().size() != 1) {
                return;
            }
            ByteRowsView& view = viewers().first()->view();
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_PageDown);
            title = viewers().first()->windowTitle();
            line = view.shownLines().value(0);
            QTest::mouseClick(control<QPushButton>(window(), "cmdStop"), Qt::LeftButton);
        });
        search(path, "0");
        QVERIFY(searching);
        QCOMPARE(title, QStringLiteral("busy.bin - 0"));
        QVERIFY2(line.endsWith(QStringLiteral("10 10 10 10 10 10 10 10  ................")),
                 qPrintable(line));
        QVERIFY(!line.startsWith(QStringLiteral("00000000")));
        testing::VerifyIdle(window());
    }

    // The scroll bar reaches every file's first and last top rows, in steps an int can count,
    // and a step and its row map onto each other.
    void scrollStepsCoverTheFile_data() {
        QTest::addColumn<quint64>("maxTopRow");
        QTest::newRow("all-rows-shown") << quint64(0);
        QTest::newRow("one-row-to-move") << quint64(1);
        QTest::newRow("most-rows-one-to-a-step") << quint64(RowScrollSteps::MaxSteps);
        QTest::newRow("first-file-with-two-rows-a-step") << quint64(RowScrollSteps::MaxSteps + 1);
        QTest::newRow("1-TiB") << (quint64(1) << 36);
        QTest::newRow("largest-offset") << quint64(UINT64_MAX / 16);
    }
    void scrollStepsCoverTheFile() {
        QFETCH(quint64, maxTopRow);
        const RowScrollSteps steps(maxTopRow);
        QVERIFY(std::uint64_t(steps.lastStep()) <= RowScrollSteps::MaxSteps);
        QCOMPARE(steps.rowOf(0), 0u);
        QCOMPARE(steps.stepOf(0), 0);
        QCOMPARE(steps.rowOf(steps.lastStep()), maxTopRow);
        QCOMPARE(steps.stepOf(maxTopRow), steps.lastStep());
        std::uint64_t previous = 0;
        for (const int step : {1, 2, steps.lastStep() / 2, steps.lastStep() - 1}) {
            if (step <= 0 || step >= steps.lastStep()) {
                continue;
            }
            QCOMPARE(steps.stepOf(steps.rowOf(step)), step);
            QVERIFY(steps.rowOf(step) >= previous);
            previous = steps.rowOf(step);
        }
    }

    // A row's text keeps a blank that is a byte's character, at the row's end too.
    void rowTextKeepsTrailingBlank() {
        const std::uint8_t bytes[] = {0x41, 0x20};
        QCOMPARE(ByteRowLayout(0x100).line(0xF0, bytes),
                 QStringLiteral("000000F0  41 20") + QString(45, QLatin1Char(' ')) + "A ");
    }

    // Every control speaks a name, and the window fits the screen, at scale 2 too.
    void namedAndFitsTheScreen() {
        const QString path = writeFile("named.bin", bytesOf("00132435"));
        search(path, "345");
        openRow(0);
        QTRY_COMPARE(viewers().size(), 1);
        ByteViewer* viewer = viewers().first();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        ByteRowsView& view = viewer->view();
        QCOMPARE(view.accessibleName(), QStringLiteral("Bytes"));
        QVERIFY(!view.verticalScrollBar()->accessibleName().isEmpty());
        QVERIFY(!view.horizontalScrollBar()->accessibleName().isEmpty());
        QCOMPARE(control<QLabel>(*viewer, "lblHit")->accessibleName(),
                 QStringLiteral("Hit at 1: 3 bytes, low bits compared"));
        QVERIFY(
            !view.findChild<QMenu*>(QStringLiteral("byteViewMenu"))->accessibleName().isEmpty());
        const QRect screen = viewer->screen()->availableGeometry();
        QVERIFY(viewer->width() <= screen.width());
        QVERIFY(viewer->height() <= screen.height());
        // Every byte can be brought into sight sideways.
        QScrollBar* across = view.horizontalScrollBar();
        across->setValue(across->maximum());
        QVERIFY(view.charRect(3).right() <= view.viewport()->width());
        QVERIFY(view.charRect(3).left() >= 0);
    }
};

QTEST_MAIN(ByteViewerTest)
#include "byte_viewer_test.moc"
