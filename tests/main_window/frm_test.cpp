// The main window through its real widgets: controls, the Search command, its messages, the
// busy and idle states, Stop, Clear List, Enter and closing.

#include "during_scan.h"
#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "modal_answerer.h"
#include "shared/searched_file.h"
#include "window_driver.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <functional>
#include <memory>
#include <sys/stat.h>

using tamrack::frm;
using tamrack::testing::DuringScan;
using tamrack::testing::ModalAnswerer;
using namespace tamrack::testing;

namespace {} // namespace

// Each test gets a new temporary folder and a window built on it. cleanup resets the window first,
// while the folder it was given still exists.
class FrmTest : public QObject {
    Q_OBJECT

private:
    // The folder handed to frm as the program's folder; the settings file and every test file are
    // made here.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frm> m_window;

    // Creates or truncates the named file in m_dir and returns its full path, ready to pass to
    // search.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
    frm& window() { return *m_window; }
    QLineEdit* txtSearch() { return control<QLineEdit>(window(), "txtSearch"); }
    QLineEdit* txtPath() { return control<QLineEdit>(window(), "txtPath"); }
    QCheckBox* highbyte() { return control<QCheckBox>(window(), "highbyte"); }
    QPushButton* button(const char* name) { return control<QPushButton>(window(), name); }

    // Every test checks the idle state straight after this call, so the scan has ended by the time
    // it returns.
    void search(const QString& path, const QString& digits) { Search(window(), path, digits); }

    void verifyIdle() { VerifyIdle(window()); }

private slots:
    void init() {
        // A new, empty folder holds no settings file, so every window starts from the defaults.
        m_dir = std::make_unique<QTemporaryDir>();
        m_window = std::make_unique<frm>(m_dir->path());
    }
    void cleanup() {
        m_window.reset();
        m_dir.reset();
    }

    // Geometry is in pixels relative to the window; cmdStop is the only control expected disabled
    // at start.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lblPrompt") << "lblPrompt"
                                   << "Enter data lengths in hex:" << QRect(8, 0, 129, 17) << true;
        QTest::newRow("highbyte") << "highbyte"
                                  << "Use &High Bits" << QRect(184, 0, 129, 17) << true;
        QTest::newRow("txtSearch") << "txtSearch"
                                   << "" << QRect(8, 16, 297, 19) << true;
        QTest::newRow("cmdSearch") << "cmdSearch"
                                   << "&Search" << QRect(8, 40, 69, 25) << true;
        QTest::newRow("cmdStop") << "cmdStop"
                                 << "Sto&p" << QRect(84, 40, 69, 25) << false;
        QTest::newRow("cmdClear") << "cmdClear"
                                  << "&Clear List" << QRect(160, 40, 69, 25) << true;
        QTest::newRow("cmdExit") << "cmdExit"
                                 << "E&xit" << QRect(236, 40, 69, 25) << true;
        QTest::newRow("txtPath") << "txtPath"
                                 << "" << QRect(8, 72, 233, 19) << true;
        QTest::newRow("cmdBrowse") << "cmdBrowse"
                                   << "&Browse..." << QRect(248, 71, 57, 22) << true;
        QTest::newRow("lstFound") << "lstFound"
                                  << "" << QRect(8, 96, 297, 147) << true;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, enabled);
        auto* widget = window().findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->isEnabled(), enabled);
        QString shown;
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
            shown = b->text();
        } else if (auto* l = qobject_cast<QLabel*>(widget)) {
            shown = l->text();
        }
        if (!caption.isEmpty()) {
            QCOMPARE(shown, caption);
            // The caption, without its access-key marker, fits inside its control.
            QString visible = caption;
            visible.remove(QLatin1Char('&'));
            const int textWidth = widget->fontMetrics().horizontalAdvance(visible);
            // The room the caption must fit in: a check box loses 20 px and a push button 6 px of
            // its width, while a label keeps all of it. For cmdSearch, 69 − 6 = 63 px must hold
            // "Search".
            const int room = qobject_cast<QCheckBox*>(widget)     ? geometry.width() - 20
                             : qobject_cast<QPushButton*>(widget) ? geometry.width() - 6
                                                                  : geometry.width();
            QVERIFY2(textWidth <= room, qPrintable(QStringLiteral("%1: %2 px of text in %3 px")
                                                       .arg(name)
                                                       .arg(textWidth)
                                                       .arg(room)));
        }
    }

    void windowAndStartState() {
        QCOMPARE(window().windowTitle(), QStringLiteral("Tamrack"));
        QCOMPARE(window().size(), QSize(312, 249));
        // Equal minimum and maximum sizes fix the window at 312 by 249, so it cannot be resized.
        QCOMPARE(window().minimumSize(), window().maximumSize());
        QVERIFY(!(window().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window().windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!window().windowIcon().isNull());
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        QCOMPARE(txtSearch()->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(txtPath()->cursor().shape(), Qt::IBeamCursor);
        // No settings file: the default path in the program's folder and an empty search box.
        QCOMPARE(txtPath()->text(), m_dir->path() + QStringLiteral("/dragonw2.nes"));
        QCOMPARE(txtSearch()->text(), QString());
        verifyIdle();
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        // Once shown and active, the window puts focus in the search box.
        QCOMPARE(QApplication::focusWidget(), txtSearch());
    }

    void tabOrderFollowsTheDesign() {
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QStringList order;
        QWidget* w = txtSearch();
        // Nine steps visit the eight tab stops and come back to txtSearch, which shows the chain
        // closes on itself.
        for (int i = 0; i < 9; ++i) {
            order << w->objectName();
            w = w->nextInFocusChain();
            // Widgets that take no Tab focus, or are disabled, are skipped the way the Tab key
            // skips them.
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) {
                w = w->nextInFocusChain();
            }
        }
        // cmdStop is disabled while idle, so the tab skips it.
        QCOMPARE(order, QStringList({"txtSearch", "lstFound", "highbyte", "cmdSearch", "txtPath",
                                     "cmdClear", "cmdExit", "cmdBrowse", "txtSearch"}));
    }

    // Byte run 00 13 24 35 46 13 24 35. Unchecked, "345" matches the low digits of 13 24 35 at
    // offsets 1 and 5. Checked, "4" matches only 46 at offset 4 by its high digit. The new line is
    // appended below the first two.
    void hitsAreListedInOrderAndAppendedBelowEarlierSearches() {
        const QString path = writeFile("eight.bin", QByteArray::fromHex("0013243546132435"));
        ModalAnswerer boxes;
        search(path, "345");
        QCOMPARE(listLines(window()), QStringList({"1-  132435", "5-  132435"}));
        highbyte()->setCheckState(Qt::Checked);
        search(path, "4");
        QCOMPARE(listLines(window()), QStringList({"1-  132435", "5-  132435", "4-  46"}));
        QVERIFY(boxes.seen.isEmpty());
        verifyIdle();
    }

    void searchTextIsNormalisedBeforeTheFileIsLookedAt() {
        // The missing file shows that normalising runs before the path is opened. Eight characters
        // stay eight digits, and letters become capitals.
        ModalAnswerer boxes;
        search(m_dir->filePath("missing.bin"), "a1 sx-zg");
        QCOMPARE(txtSearch()->text(), QStringLiteral("A10AC0AF"));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 53- File not found"));
        QVERIFY(!QFile::exists(m_dir->filePath("missing.bin")));
        verifyIdle();
    }

    void messages_data() {
        QTest::addColumn<QByteArray>("fileBytes"); // empty name: no file written
        QTest::addColumn<QString>("pathKind");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shownDigits");
        // Each row names the file to make, the digits typed, the one message expected (empty for
        // none), and what the search box holds afterwards.
        QTest::newRow("empty-search-box") << QByteArray("x") << "file"
                                          << ""
                                          << "Enter data to find first!"
                                          << "";
        QTest::newRow("empty-search-box-ignores-path") << QByteArray() << "missing"
                                                       << ""
                                                       << "Enter data to find first!"
                                                       << "";
        // Blanks are not an empty box: "  " becomes "00" and the search runs quietly on two zero
        // bytes.
        QTest::newRow("blanks-are-not-empty") << QByteArray("\x00\x00", 2) << "file"
                                              << "  "
                                              << ""
                                              << "00";
        // Three digits against a two-byte file is one byte short.
        QTest::newRow("one-byte-short") << QByteArray("\x01\x02", 2) << "file"
                                        << "12k"
                                        << "File is too small!"
                                        << "120";
        QTest::newRow("exactly-as-long") << QByteArray("\x01\x02\x00", 3) << "file"
                                         << "12k"
                                         << ""
                                         << "120";
        QTest::newRow("missing-file") << QByteArray() << "missing"
                                      << "1"
                                      << "Error 53- File not found"
                                      << "1";
        // No branch in messages handles "empty", so the path stays an empty string.
        QTest::newRow("empty-path") << QByteArray() << "empty"
                                    << "1"
                                    << "Error 52- Bad file name or number"
                                    << "1";
        QTest::newRow("folder") << QByteArray() << "folder"
                                << "1"
                                << "Error 75- Path/File access error"
                                << "1";
        QTest::newRow("device") << QByteArray() << "device"
                                << "1"
                                << "Error 75- Path/File access error"
                                << "1";
        // A FIFO gets the folder and device message; "q" is still replaced, and "A" shows in the
        // box.
        QTest::newRow("fifo") << QByteArray() << "fifo"
                              << "q"
                              << "Error 75- Path/File access error"
                              << "A";
        QTest::newRow("missing-folder") << QByteArray() << "nofolder"
                                        << "1"
                                        << "Error 53- File not found"
                                        << "1";
    }

    void messages() {
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, pathKind);
        QFETCH(QString, digits);
        QFETCH(QString, message);
        QFETCH(QString, shownDigits);
        QString path;
        // pathKind picks the path to search; an unhandled kind leaves it empty.
        if (pathKind == "file") {
            path = writeFile("data.bin", fileBytes);
        } else if (pathKind == "missing") {
            path = m_dir->filePath("missing.bin");
        } else if (pathKind == "folder") {
            path = m_dir->path();
        } else if (pathKind == "device") {
            path = "/dev/zero";
        } else if (pathKind == "nofolder") {
            path = m_dir->filePath("no/such/file");
        } else if (pathKind == "fifo") {
            path = m_dir->filePath("fifo");
            // The pipe is created in the temporary folder; a failing mkfifo ends the row at this
            // check.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        ModalAnswerer boxes;
        search(path, digits);
        // The box is normalised whether or not the search is refused.
        QCOMPARE(txtSearch()->text(), shownDigits);
        if (message.isEmpty()) {
            QVERIFY(boxes.seen.isEmpty());
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].title, QStringLiteral("Tamrack"));
            QCOMPARE(boxes.seen[0].text, message);
            QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
            QCOMPARE(boxes.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        }
        // The path box keeps exactly what was searched, whatever the outcome.
        QCOMPARE(txtPath()->text(), path);
        // Rows may appear only where no message was raised.
        QVERIFY(listLines(window()).isEmpty() || message.isEmpty());
        verifyIdle();
    }

    void zeroLengthFileIsOfferedForDeletion_data() {
        QTest::addColumn<int>("answer"); // a StandardButton, or NoButton for Enter
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes-deletes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no-keeps") << int(QMessageBox::No) << false;
        QTest::newRow("enter-answers-yes") << int(QMessageBox::NoButton) << true;
    }

    void zeroLengthFileIsOfferedForDeletion() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        const QString path = writeFile("empty.bin", {});
        ModalAnswerer boxes;
        // queueEnter presses Enter, so that row relies on Yes being the default button.
        if (answer == QMessageBox::NoButton) {
            boxes.queueEnter();
        } else {
            boxes.queue(QMessageBox::StandardButton(answer));
        }
        search(path, "1");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text,
                 QStringLiteral("File not found, or zero byte file.\nDelete it?"));
        QCOMPARE(boxes.seen[0].buttons,
                 QList<QMessageBox::StandardButton>({QMessageBox::Yes, QMessageBox::No}));
        QCOMPARE(boxes.seen[0].defaultButton, QMessageBox::Yes);
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Tamrack"));
        // Yes and Enter delete the empty file; No keeps it.
        QCOMPARE(QFile::exists(path), !deleted);
        QVERIFY(listLines(window()).isEmpty());
        verifyIdle();
    }

    void aReadFailureReachesTheErrorReport() {
        const QString path = writeFile("data.bin", QByteArray(100, '\x01'));
        // The hook runs before each read with its byte offset; returning EIO makes the first read
        // fail.
        tamrack::SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
        ModalAnswerer boxes;
        search(path, "1");
        // The hook is cleared before the checks, since a failing QCOMPARE returns early and would
        // leave it set for later tests.
        tamrack::SearchedFile::SetReadFaultHookForTesting({});
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 57- Device I/O error"));
        QVERIFY(listLines(window()).isEmpty());
        verifyIdle();
        // Searching is 0 again after a failed read.
        QCOMPARE(window().Searching, 0);
    }

    // A file where every byte is a hit keeps the scan busy long enough for events to run.
    QString busyFile() { return writeFile("busy.bin", QByteArray(8 << 20, '\x10')); }

    void busyStateAndStopKeepTheHitsFoundSoFar() {
        const QString path = busyFile();
        bool sawBusy = false;
        std::uint64_t rowsAtStop = 0;
        DuringScan(window(), [&] {
            // While the scan runs: Search is disabled; Stop is enabled and takes over as the
            // default button; the check box is locked. The window shows the busy cursor, the
            // search box keeps its I-beam, and Searching is 1.
            sawBusy = !button("cmdSearch")->isEnabled() && button("cmdStop")->isEnabled() &&
                      button("cmdStop")->isDefault() && !button("cmdSearch")->isDefault() &&
                      !highbyte()->isEnabled() && window().cursor().shape() == Qt::BusyCursor &&
                      txtSearch()->cursor().shape() == Qt::IBeamCursor && window().Searching == 1;
            // Rows are counted just before the click; matching this count afterwards means no row
            // was added after Stop.
            rowsAtStop = window().foundList().storedRows();
            QTest::mouseClick(button("cmdStop"), Qt::LeftButton);
        });
        search(path, "0");
        QVERIFY(sawBusy);
        QVERIFY(rowsAtStop > 0);
        // Stored rows and the model's row count must agree, so no stored hit is left out of the
        // view.
        QCOMPARE(window().foundList().storedRows(), rowsAtStop);
        QCOMPARE(window().foundList().rowCount(), int(rowsAtStop));
        // Fewer rows than the 8 MiB of matching bytes confirms Stop came partway through the scan.
        QVERIFY(rowsAtStop < (8u << 20));
        verifyIdle();
        QCOMPARE(window().Searching, 0);
    }

    void stopEndsTheReadAndTheScanAtOnce() {
        // The file is read piece by piece as it is scanned; Stop comes while a piece past the
        // first 8 MiB is read.
        const QString path = writeFile("long.bin", QByteArray(24 << 20, '\x10'));
        bool busyWhileReading = false;
        std::uint64_t stoppedAt = 0;
        QList<std::uint64_t> readOffsets;
        // The hook records each read's starting offset and returns 0, so every read goes ahead.
        // The first read at or past 8 MiB clicks Stop from inside that read.
        tamrack::SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t byteOffset) {
            readOffsets << byteOffset;
            if (byteOffset >= (8u << 20) && stoppedAt == 0) {
                stoppedAt = byteOffset;
                busyWhileReading =
                    !button("cmdSearch")->isEnabled() && button("cmdStop")->isDefault();
                button("cmdStop")->click();
            }
            return 0;
        });
        ModalAnswerer boxes;
        search(path, "0");
        tamrack::SearchedFile::SetReadFaultHookForTesting({});
        QVERIFY(busyWhileReading);
        QVERIFY(boxes.seen.isEmpty());
        // Nothing is read after the piece in hand, and nothing of that piece is scanned: every
        // byte before it was a hit and is listed, no byte after it.
        QCOMPARE(readOffsets.last(), stoppedAt);
        // Every byte 0x10 matches "0", so the row count equals the offset. A stop at offset
        // 8,388,608 leaves 8,388,608 rows.
        QCOMPARE(window().foundList().storedRows(), stoppedAt);
        QCOMPARE(window().foundList().rowCount(), int(stoppedAt));
        verifyIdle();
        QCOMPARE(window().Searching, 0);
    }

    void enterStopsARunningScanAndStartsOneWhenIdle() {
        const QString path = busyFile();
        std::uint64_t rowsAtStop = 0;
        // Focus goes to the search box so that both Enter presses land there.
        txtSearch()->setFocus();
        // During the scan started by the second Enter, Enter presses Stop, which is the default
        // button while busy.
        DuringScan(window(), [&] {
            rowsAtStop = window().foundList().storedRows();
            QTest::keyClick(txtSearch(), Qt::Key_Return);
        });
        txtPath()->setText(path);
        txtSearch()->setText("0");
        QTest::keyClick(txtSearch(), Qt::Key_Return); // idle: Enter searches
        QVERIFY(rowsAtStop > 0);
        // The count taken just before the Enter must still hold afterwards: no hit was listed
        // after the stop.
        QCOMPARE(window().foundList().storedRows(), rowsAtStop);
        verifyIdle();
    }

    void enterPressesTheDefaultButtonFromEveryControl_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("expectedRows");
        // A one-byte file holding 05, searched for "5", lists one row whenever Enter reaches
        // Search.
        QTest::newRow("search-box") << "txtSearch" << 1;
        QTest::newRow("path-box") << "txtPath" << 1;
        QTest::newRow("list") << "lstFound" << 1;
        QTest::newRow("check-box") << "highbyte" << 1;
        // A focused button takes Enter for itself, so Clear List runs instead of Search and
        // nothing is listed.
        QTest::newRow("focused-button-takes-it") << "cmdClear" << 0;
    }

    void enterPressesTheDefaultButtonFromEveryControl() {
        QFETCH(QString, focus);
        QFETCH(int, expectedRows);
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        txtPath()->setText(writeFile("one.bin", QByteArray("\x05", 1)));
        txtSearch()->setText("5");
        auto* target = window().findChild<QWidget*>(focus);
        target->setFocus();
        // QTRY_COMPARE retries until the focus change has gone through the event loop.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(window().foundList().rowCount(), expectedRows);
    }

    void clearListDuringAScanEmptiesItAndLaterHitsFollow() {
        const QString path = busyFile();
        // Clear List while the scan runs empties the list, and the scan keeps appending hits after
        // that.
        DuringScan(window(), [&] { QTest::mouseClick(button("cmdClear"), Qt::LeftButton); });
        search(path, "0");
        const auto rows = window().foundList().storedRows();
        QVERIFY(rows > 0);
        // More than zero rows but fewer than the file's 8 MiB shows the earlier rows were dropped
        // and the later ones kept.
        QVERIFY(rows < (8u << 20));
        // The rows left are the scan's last hits, ending on the file's last byte.
        const QString last = window().foundList().lineAt(int(rows) - 1);
        // An 8 << 20 byte file ends at offset 0x7FFFFF, and every byte there is 10.
        QCOMPARE(last, QStringLiteral("7FFFFF-  10"));
        verifyIdle();
    }

    void aFullListStopsTheSearchKeepsItsLinesAndSearchWorksAgain() {
        const QString path = writeFile("zeros.bin", QByteArray(50, '\0'));
        // Twenty rows fit; 50 zero bytes all match "0", so the list fills at offset 19, shown as
        // "13", and stops.
        window().foundList().setMaxRowsForTesting(20);
        ModalAnswerer boxes;
        search(path, "0");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 9- List is full"));
        QCOMPARE(window().foundList().rowCount(), 20);
        QCOMPARE(window().foundList().lineAt(19), QStringLiteral("13-  00"));
        verifyIdle();
        // Clearing the full list lets the next search list its hit.
        QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
        search(writeFile("two.bin", QByteArray("\x00\x01", 2)), "01");
        QCOMPARE(listLines(window()), QStringList({"0-  0001"}));
    }

    void checkBoxTogglesOnlyBetweenUncheckedAndChecked() {
        window().show();
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        // The click at (5, 8) lands on the box. A user's click only ever toggles between unchecked
        // and checked.
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Checked);
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        highbyte()->setCheckState(Qt::PartiallyChecked);
        // A click on a grayed box goes to unchecked, not to checked.
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
    }

    void grayedCheckBoxComparesWholeBytes() {
        // 05, 15 and 25 all end in 5; grayed lists only 05, so the digit is compared against the
        // whole byte.
        const QString path = writeFile("three.bin", QByteArray::fromHex("051525"));
        highbyte()->setCheckState(Qt::PartiallyChecked);
        search(path, "5");
        QCOMPARE(listLines(window()), QStringList({"0-  05"}));
        QCOMPARE(highbyte()->checkState(), Qt::PartiallyChecked);
    }

    void settingsFileFillsTheWindow_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("path"); // "*" stands for the default path
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        // Three CRLF lines: path, digits, and the check state, where 2 means grayed.
        QTest::newRow("worked-example")
            << QByteArray("C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n") << "C:\\Games\\dragonw2.nes"
            << "12F3" << int(Qt::Checked);
        QTest::newRow("grayed") << QByteArray("/a\r\n\r\n2\r\n") << "/a"
                                << "" << int(Qt::PartiallyChecked);
        // A comma splits the first line: the part after it fills the search box, and "1F" on the
        // next line checks the box.
        QTest::newRow("comma-in-path") << QByteArray("D:\\a,b\\x.nes\r\n1F\r\n0\r\n") << "D:\\a"
                                       << "b\\x.nes" << int(Qt::Checked);
        // A state of 3 rejects the whole file, so the defaults show, not "/a" or "12".
        QTest::newRow("three-is-no-state") << QByteArray("/a\r\n12\r\n3\r\n") << "*"
                                           << "" << int(Qt::Unchecked);
        QTest::newRow("two-lines") << QByteArray("/a\r\n12\r\n") << "*"
                                   << "" << int(Qt::Unchecked);
        QTest::newRow("empty-file") << QByteArray() << "*"
                                    << "" << int(Qt::Unchecked);
    }

    void settingsFileFillsTheWindow() {
        QFETCH(QByteArray, file);
        QFETCH(QString, path);
        QFETCH(QString, digits);
        QFETCH(int, check);
        writeFile("Tamrack.cfg", file);
        frm reopened(m_dir->path());
        if (path == "*") {
            // With no usable settings, the path defaults to dragonw2.nes in the window's folder.
            path = m_dir->path() + QStringLiteral("/dragonw2.nes");
        }
        QCOMPARE(control<QLineEdit>(reopened, "txtPath")->text(), path);
        QCOMPARE(control<QLineEdit>(reopened, "txtSearch")->text(), digits);
        QCOMPARE(int(control<QCheckBox>(reopened, "highbyte")->checkState()), check);
    }

    void closeAndStartAgainRestoresEveryValue() {
        const QString path = writeFile("three.bin", QByteArray::fromHex("051525"));
        highbyte()->setCheckState(Qt::PartiallyChecked);
        search(path, "5");
        // Exit saves the path, the box text "5", and grayed as 2.
        QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
        frm reopened(m_dir->path());
        QCOMPARE(control<QLineEdit>(reopened, "txtPath")->text(), path);
        QCOMPARE(control<QLineEdit>(reopened, "txtSearch")->text(), QStringLiteral("5"));
        QCOMPARE(control<QCheckBox>(reopened, "highbyte")->checkState(), Qt::PartiallyChecked);
        // Closing the reopened window rewrites the file, and it must match the first write
        // exactly.
        reopened.close();
        QFile file(m_dir->filePath("Tamrack.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), path.toLocal8Bit() + "\r\n5\r\n2\r\n");
    }

    void closingWhileIdleWritesTheSettingsOnce() {
        window().show();
        txtPath()->setText("/data/game.nes");
        txtSearch()->setText("12F3");
        highbyte()->setCheckState(Qt::Checked);
        QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
        QVERIFY(!window().isVisible());
        QFile file(m_dir->filePath("Tamrack.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the path, the digits, and 1 for checked, each ending in CRLF.
        QCOMPARE(file.readAll(), QByteArray("/data/game.nes\r\n12F3\r\n1\r\n"));
    }

    void closingDuringAScanWritesTheShownValuesAndEndsTheScan() {
        const QString path = busyFile();
        window().show();
        // Set up before search starts the scan: the action edits the box and closes the window
        // while the scan runs.
        DuringScan(window(), [&] {
            txtSearch()->setText("edited");
            window().close();
        });
        search(path, "0");
        QVERIFY(window().isClosing());
        QVERIFY(!window().isVisible());
        // Fewer rows than the 8 MiB of hits shows the close ended the scan early.
        QVERIFY(window().foundList().storedRows() < (8u << 20));
        QFile file(m_dir->filePath("Tamrack.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved text is "edited", what the box showed at close, rather than the "0" that was
        // searched.
        QCOMPARE(file.readAll(), QByteArray(path.toLocal8Bit() + "\r\nedited\r\n0\r\n"));
    }
};

QTEST_MAIN(FrmTest)
#include "frm_test.moc"
