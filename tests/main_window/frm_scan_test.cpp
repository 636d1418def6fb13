// The main window while a scan runs: the busy state, Stop, Enter as Stop and as Search, the
// default button reached from every control, and Clear List.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "shared/searched_file.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tamrack::frm;
using namespace tamrack::testing;

class FrmScanTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void busyStateAndStopKeepTheHitsFoundSoFar() {
        const QString path = busyFile();
        bool sawBusy = false;
        std::uint64_t rowsAtStop = 0;
        DuringScan(window(), [&] {
            sawBusy = !button("cmdSearch")->isEnabled() && button("cmdStop")->isEnabled() &&
                      button("cmdStop")->isDefault() && !button("cmdSearch")->isDefault() &&
                      !highbyte()->isEnabled() && window().cursor().shape() == Qt::BusyCursor &&
                      txtSearch()->cursor().shape() == Qt::IBeamCursor && window().Searching == 1;
            rowsAtStop = window().foundList().storedRows();
            QTest::mouseClick(button("cmdStop"), Qt::LeftButton);
        });
        search(path, "0");
        QVERIFY(sawBusy);
        QVERIFY(rowsAtStop > 0);
        QCOMPARE(window().foundList().storedRows(), rowsAtStop);
        QCOMPARE(window().foundList().rowCount(), int(rowsAtStop));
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
        QCOMPARE(window().foundList().storedRows(), stoppedAt);
        QCOMPARE(window().foundList().rowCount(), int(stoppedAt));
        verifyIdle();
        QCOMPARE(window().Searching, 0);
    }

    void enterStopsARunningScanAndStartsOneWhenIdle() {
        const QString path = busyFile();
        std::uint64_t rowsAtStop = 0;
        txtSearch()->setFocus();
        DuringScan(window(), [&] {
            rowsAtStop = window().foundList().storedRows();
            QTest::keyClick(txtSearch(), Qt::Key_Return);
        });
        txtPath()->setText(path);
        txtSearch()->setText("0");
        QTest::keyClick(txtSearch(), Qt::Key_Return); // idle: Enter searches
        QVERIFY(rowsAtStop > 0);
        QCOMPARE(window().foundList().storedRows(), rowsAtStop);
        verifyIdle();
    }

    void enterPressesTheDefaultButtonFromEveryControl_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("expectedRows");
        QTest::newRow("search-box") << "txtSearch" << 1;
        QTest::newRow("path-box") << "txtPath" << 1;
        QTest::newRow("list") << "lstFound" << 1;
        QTest::newRow("check-box") << "highbyte" << 1;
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
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(window().foundList().rowCount(), expectedRows);
    }

    void clearListDuringAScanEmptiesItAndLaterHitsFollow() {
        const QString path = busyFile();
        DuringScan(window(), [&] { QTest::mouseClick(button("cmdClear"), Qt::LeftButton); });
        search(path, "0");
        const auto rows = window().foundList().storedRows();
        QVERIFY(rows > 0);
        QVERIFY(rows < (8u << 20));
        // The rows left are the scan's last hits, ending on the file's last byte.
        const QString last = window().foundList().lineAt(int(rows) - 1);
        QCOMPARE(last, QStringLiteral("7FFFFF-  10"));
        verifyIdle();
    }
};

QTEST_MAIN(FrmScanTest)
#include "frm_scan_test.moc"
