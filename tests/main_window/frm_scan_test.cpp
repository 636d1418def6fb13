// The main window while a scan runs: the busy state, Stop, Enter as Stop and as Search, the
// default button reached from every control, Clear List, and access keys followed at once by
// other keys.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "shared/searched_file.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tamrack::frm;
using namespace tamrack::testing;

namespace {
// Long enough for a click that Qt holds back while it shows a button pressed (about 100 ms) to
// land.
constexpr int LateClickWait = 300;
} // namespace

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

    // An access key acts before any key typed after it, however fast that comes: the keys go out
    // back to back from the search box, and what they did must hold once every held-back click
    // would have landed. The file's 05 is a low-bits hit of 5, its 50 a high-bits one.
    void accessKeysActBeforeTheKeysTypedAfterThem_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("highBits");
        QTest::newRow("clear-list-then-enter")
            << "Alt+C, Return" << QStringList{QStringLiteral("0-  05")} << false;
        QTest::newRow("high-bits-then-enter")
            << "Alt+H, Return" << QStringList{QStringLiteral("0-  05"), QStringLiteral("1-  50")}
            << true;
        QTest::newRow("high-bits-twice-then-enter")
            << "Alt+H, Alt+H, Return"
            << QStringList{QStringLiteral("0-  05"), QStringLiteral("0-  05")} << false;
        QTest::newRow("clear-list-high-bits-then-enter")
            << "Alt+C, Alt+H, Return" << QStringList{QStringLiteral("1-  50")} << true;
    }
    void accessKeysActBeforeTheKeysTypedAfterThem() {
        QFETCH(QString, keys);
        QFETCH(QStringList, lines);
        QFETCH(bool, highBits);
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        search(writeFile("two.bin", QByteArray::fromHex("0550")), "5");
        QCOMPARE(this->lines(), QStringList{QStringLiteral("0-  05")});
        txtSearch()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), txtSearch());

        QTest::keySequence(txtSearch(), QKeySequence(keys));
        QCOMPARE(this->lines(), lines);
        QTest::qWait(LateClickWait);
        QCOMPARE(this->lines(), lines);
        QCOMPARE(highbyte()->checkState(), highBits ? Qt::Checked : Qt::Unchecked);
        verifyIdle();
    }

    // In the delete question, No by its access key and then Enter answers No: Enter alone would
    // answer Yes and delete the file.
    void accessKeyAnswersTheQuestionBeforeEnter() {
        const QString empty = writeFile("empty.bin", QByteArray());
        bool active = false;
        ModalAnswerer boxes(
            [&](QMessageBox& box) -> std::optional<QMessageBox::StandardButton> {
                active = QTest::qWaitForWindowActive(&box);
                QTest::keySequence(&box, QKeySequence(QStringLiteral("Alt+N, Return")));
                return std::nullopt;
            },
            ModalAnswerer::Loop::Real);
        search(empty, "5");
        QVERIFY(active);
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("File not found, or zero byte file.\nDelete it?")});
        QVERIFY(QFileInfo::exists(empty));
        QTest::qWait(LateClickWait);
        verifyIdle();
    }
};

QTEST_MAIN(FrmScanTest)
#include "frm_scan_test.moc"
