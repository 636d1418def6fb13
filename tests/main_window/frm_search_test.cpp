// The Search command through the real widgets: the hits listed, the search text normalised, its
// messages, the question about a zero-length file, a read that fails, a full list and the grayed
// check box.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "shared/searched_file.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cerrno>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using tamrack::frm;
using namespace tamrack::testing;

class FrmSearchTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // With the check box clear, "345" matches the low hex digits of three bytes in a row in 00 13
    // 24 35 46 13 24 35, so hits are at offsets 1 and 5. Each line shows the offset in hex, then
    // the matched bytes. Once High Bits is checked, "4" matches only byte 46 at offset 4, through
    // its high digit, because 24 has its 4 in the low digit. That line is added after the earlier
    // two rather than replacing them.
    void hitsAreListedInOrderAndAppendedBelowEarlierSearches() {
        const QString path = writeFile("eight.bin", QByteArray::fromHex("0013243546132435"));
        ModalAnswerer boxes;
        search(path, "345");
        QCOMPARE(listLines(window()), QStringList({"1-  132435", "5-  132435"}));
        highbyte()->setCheckState(Qt::Checked);
        search(path, "4");
        QCOMPARE(listLines(window()), QStringList({"1-  132435", "5-  132435", "4-  46"}));
        // ModalAnswerer records every message box in seen; an empty list means neither search
        // raised one.
        QVERIFY(boxes.seen.isEmpty());
        verifyIdle();
    }

    // The file is missing, but the box already holds the normalised text: eight characters in,
    // eight digits out, with lower-case letters raised to capitals. So normalising happens before
    // the path is looked at.
    void searchTextIsNormalisedBeforeTheFileIsLookedAt() {
        ModalAnswerer boxes;
        search(m_dir->filePath("missing.bin"), "a1 sx-zg");
        QCOMPARE(txtSearch()->text(), QStringLiteral("A10AC0AF"));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 53- File not found"));
        // Reporting a missing file must not create it as a side effect.
        QVERIFY(!QFile::exists(m_dir->filePath("missing.bin")));
        verifyIdle();
    }

    void messages_data() {
        QTest::addColumn<QByteArray>("fileBytes"); // empty name: no file written
        QTest::addColumn<QString>("pathKind");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shownDigits");
        // An empty box is refused before the path or the file is looked at.
        QTest::newRow("empty-search-box") << QByteArray("x") << "file"
                                          << ""
                                          << "Enter data to find first!"
                                          << "";
        QTest::newRow("empty-search-box-ignores-path") << QByteArray() << "missing"
                                                       << ""
                                                       << "Enter data to find first!"
                                                       << "";
        // Two blanks count as text: they become "00", and the search runs on two zero bytes
        // without a message.
        QTest::newRow("blanks-are-not-empty") << QByteArray("\x00\x00", 2) << "file"
                                              << "  "
                                              << ""
                                              << "00";
        // "12k" becomes three digits, one more than the two bytes in the file.
        QTest::newRow("one-byte-short") << QByteArray("\x01\x02", 2) << "file"
                                        << "12k"
                                        << "File is too small!"
                                        << "120";
        // One more byte makes the file exactly as long as the search, and the size message goes
        // away.
        QTest::newRow("exactly-as-long") << QByteArray("\x01\x02\x00", 3) << "file"
                                         << "12k"
                                         << ""
                                         << "120";
        QTest::newRow("missing-file") << QByteArray() << "missing"
                                      << "1"
                                      << "Error 53- File not found"
                                      << "1";
        // "empty" matches no branch in messages, so the path handed to the search stays an empty
        // string.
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
#ifdef Q_OS_WIN
        // Windows tells a missing folder on the way from a missing file.
        QTest::newRow("missing-folder") << QByteArray() << "nofolder"
                                        << "1"
                                        << "Error 76- Path not found"
                                        << "1";
#else
        // A FIFO is refused with the same message as a folder or a device. The lone "q" shows a
        // non-hex character is still replaced before the refusal.
        QTest::newRow("fifo") << QByteArray() << "fifo"
                              << "q"
                              << "Error 75- Path/File access error"
                              << "A";
        // Off Windows, a missing folder on the way gives the same message as a missing file.
        QTest::newRow("missing-folder") << QByteArray() << "nofolder"
                                        << "1"
                                        << "Error 53- File not found"
                                        << "1";
#endif
    }

    void messages() {
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, pathKind);
        QFETCH(QString, digits);
        QFETCH(QString, message);
        QFETCH(QString, shownDigits);
        // pathKind picks the path; a kind that no branch names leaves it empty.
        QString path;
        if (pathKind == "file") {
            path = writeFile("data.bin", fileBytes);
        } else if (pathKind == "missing") {
            path = m_dir->filePath("missing.bin");
        } else if (pathKind == "folder") {
            path = m_dir->path();
        } else if (pathKind == "device") {
#ifdef Q_OS_WIN
            path = QStringLiteral("NUL");
#else
            path = "/dev/zero";
#endif
        } else if (pathKind == "nofolder") {
            path = m_dir->filePath("no/such/file");
        } else if (pathKind == "fifo") {
#ifndef Q_OS_WIN
            path = m_dir->filePath("fifo");
            // The pipe is made in the temporary folder; if mkfifo fails, QCOMPARE ends the row
            // there.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
        }
        ModalAnswerer boxes;
        search(path, digits);
        // The normalised text is shown even when the search is refused.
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
        // No outcome, message or not, changes the path box.
        QCOMPARE(txtPath()->text(), path);
        // A refused search must add no rows; rows are allowed only in cases where no message
        // appears.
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
        // queueEnter answers by pressing Enter, so that row tests the default button; the other
        // rows click Yes or No outright.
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
        // Yes and Enter both delete the file; No leaves it in place.
        QCOMPARE(QFile::exists(path), !deleted);
        QVERIFY(listLines(window()).isEmpty());
        verifyIdle();
    }

    // The files of /proc report length 0 and still hold bytes: they are searched as any other
    // file is, and never called empty nor offered for deletion.
    void aFileOfLengthZeroThatHoldsBytesIsSearched() {
        QFile made(QStringLiteral("/proc/version")); // the same text at every read
        if (!made.open(QIODevice::ReadOnly)) {
            QSKIP("no /proc/version");
        }
        const QByteArray bytes = made.readAll();
        // With the check box clear, "0" matches any byte whose low hex digit is 0. So the number
        // of such bytes is the number of lines the search must list.
        const auto zeros =
            std::count_if(bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x0F) == 0; });
        // A text with no such byte would give zero lines either way, and could not tell a search
        // from a skipped one.
        QVERIFY(zeros > 0);
        ModalAnswerer boxes;
        search(made.fileName(), "0");
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(listLines(window()).size(), zeros);
        verifyIdle();
    }

    void aReadFailureReachesTheErrorReport() {
        const QString path = writeFile("data.bin", QByteArray(100, '\x01'));
        // The hook is called before each read with its byte offset, and its return value is taken
        // as an errno. Returning EIO fails the very first read.
        tamrack::SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
        ModalAnswerer boxes;
        search(path, "1");
        // The hook is removed before any check, because a failing QCOMPARE returns early and would
        // leave it installed for the tests that follow.
        tamrack::SearchedFile::SetReadFaultHookForTesting({});
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 57- Device I/O error"));
        QVERIFY(listLines(window()).isEmpty());
        verifyIdle();
        // Searching is back at 0 after the failed read, as it is after a normal end.
        QCOMPARE(window().Searching, 0);
    }

    void aFullListStopsTheSearchKeepsItsLinesAndSearchWorksAgain() {
        const QString path = writeFile("zeros.bin", QByteArray(50, '\0'));
        // With room for 20 rows and 50 zero bytes that all match "0", the list fills at the 20th
        // byte, offset 19. It stops with a single message rather than one per leftover byte.
        window().foundList().setMaxRowsForTesting(20);
        ModalAnswerer boxes;
        search(path, "0");
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 9- List is full"));
        QCOMPARE(window().foundList().rowCount(), 20);
        // Offsets are in hex, so "13" is byte 19, the last row that fitted.
        QCOMPARE(window().foundList().lineAt(19), QStringLiteral("13-  00"));
        verifyIdle();
        // After Clear List the next search lists its hit, so a list that was once full does not
        // block later searches.
        QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
        search(writeFile("two.bin", QByteArray("\x00\x01", 2)), "01");
        QCOMPARE(listLines(window()), QStringList({"0-  0001"}));
    }

    void grayedCheckBoxComparesWholeBytes() {
        // Bytes 05, 15 and 25 all end in the digit 5, so a low-digit match would list all three.
        const QString path = writeFile("three.bin", QByteArray::fromHex("051525"));
        highbyte()->setCheckState(Qt::PartiallyChecked);
        search(path, "5");
        // Grayed lists only 05: the digit is compared against the whole byte, with its high digit
        // taken as 0.
        QCOMPARE(listLines(window()), QStringList({"0-  05"}));
        // The search leaves the grayed state as it was.
        QCOMPARE(highbyte()->checkState(), Qt::PartiallyChecked);
    }
};

QTEST_MAIN(FrmSearchTest)
#include "frm_search_test.moc"
