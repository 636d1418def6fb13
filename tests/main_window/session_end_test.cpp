// The end of a session: SIGTERM, SIGHUP and SIGINT close the window as its close box does, in
// the application's real event loop (idle, during a scan, under a message box or the Browse
// dialog) and in the real program started as a process: the settings are written once with the
// values shown, and the program ends normally.

#include "browse_dialog/browse_command.h"
#include "browse_dialog/frm_browse.h"
#include "fault_test_support.h"
#include "main_window/frm.h"
#include "main_window/session_end.h"
#include "tests/support/window_test_support.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>

using tamrack::frm;
using tamrack::SessionEnd;
using namespace tamrack::testing;

namespace {

// Where the window is when the signal comes.
enum class When { Idle, DuringScan, UnderQuestion, UnderErrorReport, UnderBrowse };

// Each completed write of Tamrack.cfg: a file renamed or linked there, or written in place.
constexpr std::uint32_t SettingsWriteEnds = IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE;

} // namespace

Q_DECLARE_METATYPE(When)

class SessionEndTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalClosesTheWindow_data() {
        QTest::addColumn<When>("when");
        QTest::addColumn<int>("signal");
        QTest::newRow("idle-sigterm") << When::Idle << SIGTERM;
        // The session manager's end reaches the application as a request to quit.
        QTest::newRow("idle-quit-request") << When::Idle << 0;
        QTest::newRow("during-scan-sighup") << When::DuringScan << SIGHUP;
        QTest::newRow("under-delete-question-sigint") << When::UnderQuestion << SIGINT;
        QTest::newRow("under-error-report-sigterm") << When::UnderErrorReport << SIGTERM;
        QTest::newRow("under-browse-sigterm") << When::UnderBrowse << SIGTERM;
        QTest::newRow("under-browse-during-scan-sighup") << When::DuringScan << -SIGHUP;
    }

    void aSignalClosesTheWindow() {
        QFETCH(When, when);
        QFETCH(int, signal);
        const bool browseFirst = signal < 0; // during a scan, from the Browse dialog
        signal = std::abs(signal);
        QTemporaryDir dir;
        SessionEnd sessionEnd;
        frm window(dir.path());
        sessionEnd.closes(window);
        auto* txtPath = control<QLineEdit>(window, "txtPath");
        auto* txtSearch = control<QLineEdit>(window, "txtSearch");
        const QString searched = dir.filePath(QStringLiteral("searched.bin"));
        QString digits = QStringLiteral("1");
        if (when == When::UnderQuestion) {
            writeFile(searched, QByteArray());
        } else if (when == When::DuringScan) {
            writeFile(searched, QByteArray(8 << 20, '\x10'));
            digits = QStringLiteral("0");
        }
        txtPath->setText(searched);
        txtSearch->setText(digits);
        window.show();
        FileWatch watch;
        watch.add(dir.path(), IN_MOVED_TO | IN_CREATE | IN_CLOSE_WRITE);

        const auto raiseIt = [signal] {
            if (signal == 0) {
                QCoreApplication::quit();
            } else {
                ::raise(signal);
            }
        };
        // The signal comes while the modal window waits in its own loop: a message box of the
        // Search command, or the Browse dialog.
        const auto raiseUnderAModalWindow = [&] {
            if (when != When::DuringScan || browseFirst) {
                raiseIt();
            }
        };
        ModalAnswerer boxes(
            [&](QMessageBox&) -> std::optional<QMessageBox::StandardButton> {
                raiseUnderAModalWindow();
                return std::nullopt; // the end of the session dismisses the box
            },
            ModalAnswerer::Loop::Real);
        // The signal must find the dialog waiting in its own modal loop: the runner runs the
        // program's loop and raises the signal from inside it.
        window.setBrowseDialogRunner([&](tamrack::frmBrowse& dialog) {
            QTimer::singleShot(0, &dialog, raiseUnderAModalWindow);
            tamrack::ShowBrowseDialogModally(dialog);
        });
        if (when == When::DuringScan) {
            DuringScan(window, browseFirst ? std::function<void()>([&] {
                           control<QPushButton>(window, "cmdBrowse")->click();
                       })
                                           : std::function<void()>(raiseIt));
        }
        QTimer::singleShot(0, &window, [&] {
            if (when == When::Idle) {
                raiseIt();
            } else if (when == When::UnderBrowse) {
                control<QPushButton>(window, "cmdBrowse")->click();
            } else {
                control<QPushButton>(window, "cmdSearch")->click();
            }
        });
        QTimer::singleShot(0, &window, [] {}); // so that exec() has something to start on
        QCOMPARE(QApplication::exec(), 0);

        QVERIFY(window.isClosing());
        QCOMPARE(window.Searching, 0);
        QCOMPARE(settingsWrites(watch, SettingsWriteEnds), 1);
        QFile settings(dir.filePath(QStringLiteral("Tamrack.cfg")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(),
                 QFile::encodeName(searched) + "\r\n" + digits.toLatin1() + "\r\n0\r\n");
        if (when == When::DuringScan) {
            QVERIFY(window.foundList().storedRows() < (8u << 20)); // the scan ended early
        }
        // No kept the empty file
        QCOMPARE(QFile::exists(searched), when == When::UnderQuestion || when == When::DuringScan);
        QStringList expectedBoxes;
        if (when == When::UnderQuestion) {
            expectedBoxes << QStringLiteral("File not found, or zero byte file.\nDelete it?");
        } else if (when == When::UnderErrorReport) {
            expectedBoxes << QStringLiteral("Error 53- File not found");
        }
        QCOMPARE(boxes.texts(), expectedBoxes);
    }

    // The real program, started as a process, on each signal: it writes the settings it shows
    // (read from a file with LF line ends, written back with CR LF) and exits with status 0.
    void theProgramEndsNormallyOnASignal_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("sigterm") << SIGTERM;
        QTest::newRow("sighup") << SIGHUP;
        QTest::newRow("sigint") << SIGINT;
    }

    void theProgramEndsNormallyOnASignal() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("tamrack"));
        QVERIFY(QFile::copy(QStringLiteral(TAMRACK_PROGRAM), program));
        const QString settingsName = dir.filePath(QStringLiteral("Tamrack.cfg"));
        writeFile(settingsName, "/roms/dragonw2.nes\n12F3\n1\n");
        FileWatch watch;
        watch.add(dir.path(), IN_CLOSE_NOWRITE);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(program, {});
        QVERIFY(process.waitForStarted());
        // The settings are read once the handlers are in place.
        const auto settingsRead = [&watch] {
            const std::vector<FileWatch::Event> events = watch.take();
            return std::any_of(events.begin(), events.end(), [](const FileWatch::Event& event) {
                return event.name == QStringLiteral("Tamrack.cfg");
            });
        };
        bool read = false; // QTRY_VERIFY evaluates once more after the wait
        QTRY_VERIFY_WITH_TIMEOUT(read = read || settingsRead(), 30000);
        ::kill(static_cast<pid_t>(process.processId()), signal);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QFile settings(settingsName);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), QByteArray("/roms/dragonw2.nes\r\n12F3\r\n1\r\n"));
    }
};

QTEST_MAIN(SessionEndTest)
#include "session_end_test.moc"
