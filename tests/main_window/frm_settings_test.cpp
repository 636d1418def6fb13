// What the main window keeps between runs: the settings file filling the window at the start,
// and the close writing it, idle or during a scan.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tamrack::frm;
using namespace tamrack::testing;

// Each test starts from an open window; building a second frm on m_dir's folder reads back
// whatever Tamrack.cfg holds there.
class FrmSettingsTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void settingsFileFillsTheWindow_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("path"); // "*" stands for the default path
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        // The file holds three CRLF-ended lines: the path, the search digits, and the check state.
        // The state is written 0, 1 or 2 for unchecked, checked and grayed.
        QTest::newRow("worked-example")
            << QByteArray("C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n") << "C:\\Games\\dragonw2.nes"
            << "12F3" << int(Qt::Checked);
        QTest::newRow("grayed") << QByteArray("/a\r\n\r\n2\r\n") << "/a"
                                << "" << int(Qt::PartiallyChecked);
        // A comma splits the first line: "D:\\a" fills the path and the rest fills the search box.
        // The next line, "1F", then sets the check box to checked.
        QTest::newRow("comma-in-path") << QByteArray("D:\\a,b\\x.nes\r\n1F\r\n0\r\n") << "D:\\a"
                                       << "b\\x.nes" << int(Qt::Checked);
        // A check value of 3 throws out the whole file: the defaults show, not "/a" or "12".
        QTest::newRow("three-is-no-state") << QByteArray("/a\r\n12\r\n3\r\n") << "*"
                                           << "" << int(Qt::Unchecked);
        // Without a third line nothing at all is taken from the file, not even the first two
        // values.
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
        // The constructor reads the settings file from the folder it is given.
        frm reopened(m_dir->path());
        if (path == "*") {
            // The default path is dragonw2.nes inside the folder the window was built on.
            path = m_dir->path() + QDir::separator() + QStringLiteral("dragonw2.nes");
        }
        QCOMPARE(control<QLineEdit>(reopened, "txtPath")->text(), path);
        QCOMPARE(control<QLineEdit>(reopened, "txtSearch")->text(), digits);
        QCOMPARE(int(control<QCheckBox>(reopened, "highbyte")->checkState()), check);
    }

    void closeAndStartAgainRestoresEveryValue() {
        const QString path = writeFile("three.bin", QByteArray::fromHex("051525"));
        highbyte()->setCheckState(Qt::PartiallyChecked);
        search(path, "5");
        // Exit writes the file: the grayed state as 2, and the search text as it stands in the
        // box.
        QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
        frm reopened(m_dir->path());
        QCOMPARE(control<QLineEdit>(reopened, "txtPath")->text(), path);
        QCOMPARE(control<QLineEdit>(reopened, "txtSearch")->text(), QStringLiteral("5"));
        QCOMPARE(control<QCheckBox>(reopened, "highbyte")->checkState(), Qt::PartiallyChecked);
        // Closing the reopened window writes the file again; it must come out byte for byte as the
        // first window wrote it.
        reopened.close();
        QFile file(m_dir->filePath("Tamrack.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The path is written in the local 8-bit encoding, followed by CRLF line ends.
        QCOMPARE(file.readAll(), path.toLocal8Bit() + "\r\n5\r\n2\r\n");
    }

    // Whatever the window writes at close it reads back at the next start, however long: the
    // boxes take texts of any length.
    void closeAndStartAgainRestoresLongValues_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("check");
        // 5,000,000 / 16 = 312,500 copies of the sixteen digits, which is exactly five million
        // characters.
        const QString digits = QStringLiteral("0123456789ABCDEF").repeated(5'000'000 / 16);
        QTest::newRow("search-of-five-million-digits")
            << QStringLiteral("/roms/a.nes") << digits << int(Qt::Checked);
        // Each character three bytes in the file: 6 MB for the path alone.
        QTest::newRow("path-of-two-million-euro-signs")
            << QStringLiteral("/") + QString(2'000'000, QChar(0x20AC)) << QStringLiteral("12")
            << int(Qt::Unchecked);
    }
    void closeAndStartAgainRestoresLongValues() {
        QFETCH(QString, path);
        QFETCH(QString, digits);
        QFETCH(int, check);
        txtPath()->setText(path);
        txtSearch()->setText(digits);
        highbyte()->setCheckState(Qt::CheckState(check));
        window().close();
        frm reopened(m_dir->path());
        // QVERIFY on == is used rather than QCOMPARE, which would print both multi-megabyte texts
        // on a failure.
        QVERIFY(control<QLineEdit>(reopened, "txtPath")->text() == path);
        QVERIFY(control<QLineEdit>(reopened, "txtSearch")->text() == digits);
        QCOMPARE(int(control<QCheckBox>(reopened, "highbyte")->checkState()), check);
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
        // A checked box is written as 1.
        QCOMPARE(file.readAll(), QByteArray("/data/game.nes\r\n12F3\r\n1\r\n"));
    }

    void closingDuringAScanWritesTheShownValuesAndEndsTheScan() {
        const QString path = busyFile();
        window().show();
        // The action is handed to DuringScan before search starts the scan. It edits the search
        // box and closes the window while the scan is still running.
        DuringScan(window(), [&] {
            txtSearch()->setText("edited");
            window().close();
        });
        search(path, "0");
        QVERIFY(window().isClosing());
        QVERIFY(!window().isVisible());
        // Fewer rows than the 8 MiB of matching bytes shows that closing ended the scan early.
        QVERIFY(window().foundList().storedRows() < (8u << 20));
        QFile file(m_dir->filePath("Tamrack.cfg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file gets "edited", the text in the box at close, not the "0" that was searched. The
        // clear check box is written as 0.
        QCOMPARE(file.readAll(), QByteArray(path.toLocal8Bit() + "\r\nedited\r\n0\r\n"));
    }
};

QTEST_MAIN(FrmSettingsTest)
#include "frm_settings_test.moc"
