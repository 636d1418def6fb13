// The program's end and its modal windows while a scan runs, inside the application's real event
// loop: a close during a scan or under a message box writes the settings exactly once with the
// values shown at that moment and ends the event loop; Stop and Browse reach a scan that is
// suspended under a modal window. The sanitizer build runs these too, so a control touched after
// the window is destroyed fails there.

#include "fault_test_support.h"
#include "main_window/frm.h"
#include "tests/support/browse_dialog_player.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using tamrack::frm;
using tamrack::frmBrowse;
using namespace tamrack::testing;

namespace {

// How the window is asked to close from inside the scan.
enum class CloseBy { ExitButton, CloseBox, CloseTwice, CloseWhenSavingFails };

// A write renames a finished temporary file onto Tamrack.cfg (IN_MOVED_TO), or links a finished
// unnamed one there when none was there before (IN_CREATE), so each completed write is one such
// event of that name.
constexpr std::uint32_t SettingsWriteEnds = IN_MOVED_TO | IN_CREATE;

} // namespace

Q_DECLARE_METATYPE(CloseBy)

class CloseDuringScanTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    QByteArray settingsBytes() const {
        QFile file(m_dir->filePath(QStringLiteral("Tamrack.cfg")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts a search from inside the event loop, and runs `duringScan` once the scan has
    // listed hits. A window still open when the search returns ends the event loop then; a closed
    // one must have ended it by itself.
    void searchFromTheEventLoop(const QString& path, std::function<void()> duringScan) {
        txtPath()->setText(path);
        txtSearch()->setText(QStringLiteral("0"));
        QTimer::singleShot(0, this, [this, duringScan] {
            tamrack::testing::DuringScan(window(), duringScan);
            button("cmdSearch")->click();
            if (!window().isClosing()) {
                QCoreApplication::quit();
            }
        });
    }

    // Runs the application's event loop as main() does; a program that did not end would run
    // into the test's timeout.
    int runEventLoop() {
        QTimer::singleShot(0, this, [] {}); // so that exec() has something to start on
        return QApplication::exec();
    }

private slots:
    void init() {
        openWindow(Shown::Yes);
        QVERIFY(QApplication::quitOnLastWindowClosed());
    }
    void cleanup() {
        m_window.reset();
        // Whatever was queued for the window now runs against a window that is gone.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        closeWindow();
    }

    void closeDuringAScanEndsTheProgram_data() {
        QTest::addColumn<CloseBy>("closeBy");
        QTest::newRow("exit-button") << CloseBy::ExitButton;
        QTest::newRow("close-box") << CloseBy::CloseBox;
        QTest::newRow("closed-twice") << CloseBy::CloseTwice;
        QTest::newRow("saving-fails") << CloseBy::CloseWhenSavingFails;
    }

    void closeDuringAScanEndsTheProgram() {
        QFETCH(CloseBy, closeBy);
        const QString path = busyFile();
        if (closeBy == CloseBy::CloseWhenSavingFails) {
            QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Tamrack.cfg")));
        }
        FileWatch watch;
        watch.add(m_dir->path(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE);
        ModalAnswerer answerer(ModalAnswerer::Loop::Real);
        std::uint64_t rowsAtClose = 0;
        searchFromTheEventLoop(path, [&] {
            // The values shown at the moment of the close are the ones kept.
            txtPath()->setText(QStringLiteral("/edited/during scan.nes"));
            txtSearch()->setText(QStringLiteral("ABC"));
            rowsAtClose = window().foundList().storedRows();
            switch (closeBy) {
            case CloseBy::ExitButton:
                QTest::mouseClick(button("cmdExit"), Qt::LeftButton);
                break;
            case CloseBy::CloseTwice:
                window().close();
                window().close();
                button("cmdExit")->click();
                break;
            case CloseBy::CloseBox:
            case CloseBy::CloseWhenSavingFails:
                window().close();
                break;
            }
        });
        QCOMPARE(runEventLoop(), 0);

        QVERIFY(window().isClosing());
        QVERIFY(!window().isVisible());
        QCOMPARE(window().Searching, 0);
        QVERIFY(rowsAtClose > 0);
        QVERIFY(window().foundList().storedRows() < (8u << 20)); // the scan ended early
        if (closeBy == CloseBy::CloseWhenSavingFails) {
            QCOMPARE(settingsWrites(watch, SettingsWriteEnds), 0);
            QCOMPARE(answerer.seen.size(), 1);
            QVERIFY(answerer.seen[0].text.startsWith(
                QStringLiteral("The settings could not be saved")));
        } else {
            QCOMPARE(settingsWrites(watch, SettingsWriteEnds), 1);
            QVERIFY(answerer.seen.isEmpty());
            QCOMPARE(settingsBytes(), QByteArray("/edited/during scan.nes\r\nABC\r\n0\r\n"));
        }
    }

    // The window system closes the window (the session ends) while a message box of the Search
    // command waits for its answer.
    void closeUnderAMessageBoxEndsTheProgram_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("box");
        QTest::newRow("error-report") << QByteArray() << "1"
                                      << "Error 53- File not found";
        QTest::newRow("too-small") << QByteArray("\x01", 1) << "12"
                                   << "File is too small!";
        QTest::newRow("zero-length-question") << QByteArray("") << "1"
                                              << "File not found, or zero byte file.\nDelete it?";
    }

    void closeUnderAMessageBoxEndsTheProgram() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, digits);
        QFETCH(QString, box);
        const QString path = m_dir->filePath(QStringLiteral("searched.bin"));
        if (!bytes.isNull()) {
            writeFile(path, bytes);
        }
        FileWatch watch;
        watch.add(m_dir->path(), IN_MOVED_TO | IN_CREATE);
        // The box runs modally, as it does when the window system closes the window.
        ModalAnswerer answerer(
            [this](QMessageBox&) {
                window().close();
                return QMessageBox::No;
            },
            ModalAnswerer::Loop::Real);
        txtPath()->setText(path);
        txtSearch()->setText(digits);
        QTimer::singleShot(0, this, [this] { button("cmdSearch")->click(); });
        QCOMPARE(runEventLoop(), 0);

        QCOMPARE(answerer.texts(), QStringList{box});
        QVERIFY(window().isClosing());
        QCOMPARE(window().Searching, 0);
        QCOMPARE(settingsWrites(watch, SettingsWriteEnds), 1);
        QCOMPARE(settingsBytes(),
                 QFile::encodeName(path) + "\r\n" + digits.toLatin1() + "\r\n0\r\n");
        QCOMPARE(QFile::exists(path), !bytes.isNull()); // "No" kept the empty file
    }

    // A Stop that reaches the window while a modal dialog opened from the scan is up (a script,
    // or a window system that lets the click through) ends the scan once the dialog is gone;
    // nothing is added while the scan waits under the dialog.
    void stopWhileAModalDialogIsOpen() {
        const QString path = busyFile();
        std::uint64_t rowsAtStop = 0;
        bool stoppedUnderTheDialog = false;
        window().setBrowseDialogRunner(PlayBrowseDialog([&](frmBrowse& dialog) {
            QTest::mouseClick(button("cmdStop"), Qt::LeftButton);
            rowsAtStop = window().foundList().storedRows();
            stoppedUnderTheDialog = window().Searching == 0 && !button("cmdSearch")->isEnabled();
            control<QPushButton>(dialog, "cmdCancel")->click();
        }));
        searchFromTheEventLoop(path, [this] { button("cmdBrowse")->click(); });
        QCOMPARE(runEventLoop(), 0);

        QVERIFY(stoppedUnderTheDialog);
        QVERIFY(rowsAtStop > 0);
        QCOMPARE(window().foundList().storedRows(), rowsAtStop);
        QCOMPARE(window().foundList().rowCount(), int(rowsAtStop));
        QVERIFY(button("cmdSearch")->isEnabled());
        QVERIFY(!button("cmdStop")->isEnabled());
        QVERIFY(control<QCheckBox>(window(), "highbyte")->isEnabled());
        QCOMPARE(txtPath()->text(), path);
    }

    void browseDuringAScanLetsTheScanFinish_data() {
        QTest::addColumn<bool>("pick");
        QTest::newRow("cancelled") << false;
        QTest::newRow("file-picked") << true;
    }

    void browseDuringAScanLetsTheScanFinish() {
        QFETCH(bool, pick);
        constexpr int Length = 4 << 20;
        const QString path = busyFile(Length);
        QTemporaryDir browsed;
        writeFile(browsed.filePath(QStringLiteral("picked.nes")), QByteArray("x"));
        // The dialog opens on the current folder.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(browsed.path()));
        bool dialogSeen = false;
        window().setBrowseDialogRunner(PlayBrowseDialog([&](frmBrowse& dialog) {
            dialogSeen = true;
            if (pick) {
                auto* files = control<QListView>(dialog, "FileList");
                files->setCurrentIndex(files->model()->index(0, 0));
                control<QPushButton>(dialog, "cmdOK")->click();
            } else {
                control<QPushButton>(dialog, "cmdCancel")->click();
            }
        }));
        searchFromTheEventLoop(path, [this] { button("cmdBrowse")->click(); });
        QCOMPARE(runEventLoop(), 0);
        QDir::setCurrent(previous);

        QVERIFY(dialogSeen);
        // The scan went on after the dialog and listed every hit of the file it had read.
        QCOMPARE(window().foundList().rowCount(), Length);
        QCOMPARE(window().foundList().lineAt(Length - 1), QStringLiteral("3FFFFF-  10"));
        QCOMPARE(txtPath()->text(), pick ? browsed.filePath(QStringLiteral("picked.nes")) : path);
        QVERIFY(button("cmdSearch")->isEnabled());
        QCOMPARE(window().Searching, 0);
    }
};

QTEST_MAIN(CloseDuringScanTest)
#include "close_during_scan_test.moc"
