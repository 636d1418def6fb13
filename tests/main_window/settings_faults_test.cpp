// The settings file under faults, through the real window: whatever stands in its place, the
// window opens at once with the defaults and a close leaves either a complete new file or the
// old thing untouched; a write that fails, or a program killed in the middle of one, leaves the
// old file intact.

#include "fault_test_support.h"
#include "main_window/frm.h"
#include "settings/settings_file.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using tamrack::frm;
using tamrack::WindowSettings;
using namespace tamrack::testing;

namespace {

// What a close does with what stood in the settings file's place.
enum class AtClose {
    Replaced, // a regular three-line file holding the defaults takes the name
    Refused,  // the close reports the failure and leaves it as it was
};

const QByteArray OldSettings("/old/path.nes\r\n12F3\r\n1\r\n");

// The effective user and group are "nobody" while it lives: root could write anywhere.
class ActingAsNobody {
public:
    ActingAsNobody() {
        if (::getegid() == 0 && ::setegid(65534) != 0) {
            qFatal("setegid failed");
        }
        if (::geteuid() == 0 && ::seteuid(65534) != 0) {
            qFatal("seteuid failed");
        }
    }
    ~ActingAsNobody() {
        if (::seteuid(m_uid) != 0 || ::setegid(m_gid) != 0) {
            qFatal("could not become the test's user again");
        }
    }
    ActingAsNobody(const ActingAsNobody&) = delete;
    ActingAsNobody& operator=(const ActingAsNobody&) = delete;

private:
    uid_t m_uid = ::geteuid();
    gid_t m_gid = ::getegid();
};

} // namespace

Q_DECLARE_METATYPE(AtClose)

class SettingsFaultsTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_program;
    QString settingsFile() const { return m_program->filePath(QStringLiteral("Tamrack.cfg")); }
    QString programFile(const char* name) const {
        return m_program->filePath(QString::fromLatin1(name));
    }
    QStringList programFolderEntries() const {
        return QDir(m_program->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QByteArray readSettings() const {
        QFile file(settingsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

private slots:
    void init() { m_program = std::make_unique<QTemporaryDir>(); }
    void cleanup() {
        QFile::setPermissions(m_program->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_program.reset();
    }

    void whatIsNotASettingsFileOpensTheWindowWithDefaults_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<AtClose>("atClose");
        QTest::newRow("fifo") << "fifo" << AtClose::Replaced;
        QTest::newRow("folder") << "folder" << AtClose::Refused;
        QTest::newRow("huge-sparse-file") << "huge" << AtClose::Replaced;
        QTest::newRow("over-the-size-cap") << "over-cap" << AtClose::Replaced;
        QTest::newRow("binary-garbage") << "garbage" << AtClose::Replaced;
        QTest::newRow("symlink-loop") << "loop" << AtClose::Replaced;
        QTest::newRow("dangling-symlink") << "dangling" << AtClose::Replaced;
        QTest::newRow("symlink-to-folder") << "link-to-folder" << AtClose::Refused;
        // A link to something that is not a file is replaced itself: the FIFO or device it
        // points at is left alone.
        QTest::newRow("symlink-to-fifo") << "link-to-fifo" << AtClose::Replaced;
        QTest::newRow("symlink-to-device") << "link-to-device" << AtClose::Replaced;
    }

    void whatIsNotASettingsFileOpensTheWindowWithDefaults() {
        QFETCH(QString, kind);
        QFETCH(AtClose, atClose);
        const QByteArray name = QFile::encodeName(settingsFile());
        QString elsewhere; // what a link points at, which a close must leave as it was
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == "folder") {
            QVERIFY(QDir(m_program->path()).mkdir(QStringLiteral("Tamrack.cfg")));
        } else if (kind == "huge" || kind == "over-cap") {
            writeFile(settingsFile(), QByteArray("a\r\nb\r\n1\r\n"));
            QFile file(settingsFile());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.resize(kind == "huge" ? qint64{600} << 20 : qint64{5} << 20));
        } else if (kind == "garbage") {
            // Random bytes without a line end hold one value where three are needed.
            QByteArray bytes(4096, '\0');
            QRandomGenerator generator(7);
            for (char& byte : bytes) {
                do {
                    byte = char(generator.bounded(256));
                } while (byte == '\r' || byte == '\n' || byte == ',' || byte == '"');
            }
            writeFile(settingsFile(), bytes);
        } else if (kind == "loop") {
            QVERIFY(QFile::link(programFile("loop2"), settingsFile()));
            QVERIFY(QFile::link(settingsFile(), programFile("loop2")));
        } else if (kind == "dangling") {
            QVERIFY(QFile::link(programFile("nowhere/x.cfg"), settingsFile()));
        } else if (kind == "link-to-folder") {
            elsewhere = programFile("folder");
            QVERIFY(QDir(m_program->path()).mkdir(QStringLiteral("folder")));
            QVERIFY(QFile::link(elsewhere, settingsFile()));
        } else if (kind == "link-to-fifo") {
            elsewhere = programFile("fifo");
            QCOMPARE(::mkfifo(QFile::encodeName(elsewhere).constData(), 0600), 0);
            QVERIFY(QFile::link(elsewhere, settingsFile()));
        } else if (kind == "link-to-device") {
            // A node of the null device made here, so that a fault replaces this one and not
            // the system's.
            elsewhere = programFile("null");
            if (::mknod(QFile::encodeName(elsewhere).constData(), S_IFCHR | 0666, makedev(1, 3)) !=
                0) {
                QSKIP("making a device node needs root");
            }
            QVERIFY(QFile::link(elsewhere, settingsFile()));
        }
        QFileInfo before(elsewhere.isEmpty() ? settingsFile() : elsewhere);
        const bool wasFolder = before.isDir();

        ModalAnswerer answerer;
        {
            frm window(m_program->path());
            QCOMPARE(control<QLineEdit>(window, "txtPath")->text(),
                     m_program->filePath(QStringLiteral("dragonw2.nes")));
            QCOMPARE(control<QLineEdit>(window, "txtSearch")->text(), QString());
            QCOMPARE(control<QCheckBox>(window, "highbyte")->checkState(), Qt::Unchecked);
            window.show();
            window.close();
        }

        if (!elsewhere.isEmpty()) {
            // What the link pointed at is untouched, whatever became of the link.
            QFileInfo after(elsewhere);
            after.refresh();
            QVERIFY(after.exists());
            QCOMPARE(after.isDir(), wasFolder);
            QVERIFY(!after.isFile() || kind != "link-to-fifo");
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(elsewhere).constData(), &info), 0);
            if (kind == "link-to-fifo") {
                QVERIFY(S_ISFIFO(info.st_mode));
            } else if (kind == "link-to-device") {
                QVERIFY(S_ISCHR(info.st_mode));
            }
        }
        if (atClose == AtClose::Replaced) {
            QVERIFY(answerer.texts().isEmpty());
            const QFileInfo written(settingsFile());
            QVERIFY2(written.isFile() && !written.isSymLink(), qPrintable(kind));
            QCOMPARE(readSettings(),
                     QFile::encodeName(m_program->filePath(QStringLiteral("dragonw2.nes"))) +
                         "\r\n\r\n0\r\n");
        } else {
            QCOMPARE(answerer.texts().size(), 1);
            QVERIFY2(
                answerer.texts()[0].startsWith(QStringLiteral("The settings could not be saved")),
                qPrintable(answerer.texts()[0]));
            QVERIFY(QFileInfo(settingsFile()).isDir());
        }
        // No temporary file is left beside it.
        for (const QString& entry : programFolderEntries()) {
            QVERIFY2(!entry.endsWith(QStringLiteral(".tmp")), qPrintable(entry));
        }
    }

    void aFailedWriteAtCloseKeepsTheOldFile_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("report");
        QTest::newRow("disk-full-halfway") << "file-size-limit"
                                           << "Error 61- Disk full";
        QTest::newRow("neither-file-nor-folder-writable") << "not-writable"
                                                          << "Error 70- Permission denied";
    }

    void aFailedWriteAtCloseKeepsTheOldFile() {
        QFETCH(QString, fault);
        QFETCH(QString, report);
        writeFile(settingsFile(), OldSettings);
        QVERIFY(QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(m_program->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadOther |
                                                             QFile::ExeOther));
        ModalAnswerer answerer;
        {
            frm window(m_program->path());
            QCOMPARE(control<QLineEdit>(window, "txtSearch")->text(), QStringLiteral("12F3"));
            control<QLineEdit>(window, "txtSearch")->setText(QStringLiteral("new value"));
            window.show();
            if (fault == "file-size-limit") {
                // A write stopped after a few bytes, as a full disk stops it.
                rlimit saved{};
                getrlimit(RLIMIT_FSIZE, &saved);
                const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
                rlimit small = saved;
                small.rlim_cur = 10;
                QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
                window.close();
                setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, oldHandler);
            } else {
                // The file may not be written by others, nor could a new one be made.
                QVERIFY(QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                                  QFile::ReadOther));
                if (::geteuid() != 0) {
                    QVERIFY(QFile::setPermissions(m_program->path(),
                                                  QFile::ReadOwner | QFile::ExeOwner));
                    QVERIFY(QFile::setPermissions(settingsFile(), QFile::ReadOwner));
                }
                const ActingAsNobody nobody;
                window.close();
            }
            QVERIFY(window.isClosing());
        }
        QCOMPARE(answerer.texts().size(), 1);
        QVERIFY2(answerer.texts()[0].endsWith(QStringLiteral("\n") + report),
                 qPrintable(answerer.texts()[0]));
        QCOMPARE(readSettings(), OldSettings);
        QCOMPARE(programFolderEntries(), QStringList{"Tamrack.cfg"});
    }

    // A locked-down program folder that takes no new file, holding a settings file that the user
    // may write: the close writes the file in place, without a word.
    void aFolderThatTakesNoNewFileGetsTheFileWrittenInPlace() {
        writeFile(settingsFile(), OldSettings + QByteArray(100, ' '));
        QVERIFY(QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                          QFile::ReadOther | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(m_program->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ExeOwner | QFile::ReadOther |
                                                             QFile::ExeOther));
        if (::geteuid() != 0) {
            QVERIFY(QFile::setPermissions(m_program->path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        ModalAnswerer answerer;
        {
            frm window(m_program->path());
            control<QLineEdit>(window, "txtSearch")->setText(QStringLiteral("new value"));
            window.show();
            const ActingAsNobody nobody;
            window.close();
            QVERIFY(window.isClosing());
        }
        QCOMPARE(answerer.texts(), QStringList());
        QCOMPARE(readSettings(), QByteArray("/old/path.nes\r\nnew value\r\n1\r\n"));
        QCOMPARE(programFolderEntries(), QStringList{"Tamrack.cfg"});
    }

    // A process killed at random moments while it replaces the file again and again: after
    // every kill the file is whole, the old content or one of the new ones, never a mixture.
    void aProgramKilledInTheMiddleOfAWriteLeavesAWholeFile() {
        writeFile(settingsFile(), OldSettings);
        const WindowSettings first{QStringLiteral("/first/") + QString(3000, QLatin1Char('a')),
                                   QStringLiteral("1"), 0};
        const WindowSettings second{QStringLiteral("/second/b.nes"), QString(2000, 'F'), 2};
        // Each whole content the file may hold, and how often a kill left it.
        QMap<QByteArray, int> outcomes{{OldSettings, 0}};
        QByteArray whole[2];
        for (int i = 0; i < 2; ++i) {
            QTemporaryDir scratch;
            const QString name = scratch.filePath(QStringLiteral("Tamrack.cfg"));
            QVERIFY(!tamrack::WriteSettingsFile(name, i == 0 ? first : second));
            QFile written(name);
            QVERIFY(written.open(QIODevice::ReadOnly));
            whole[i] = written.readAll();
            outcomes[whole[i]] = 0;
        }
        QCOMPARE(outcomes.size(), 3);

        const QString file = settingsFile();
        QRandomGenerator generator(2024);
        constexpr int Kills = 150;
        int leftTemporaries = 0;
        for (int kill = 0; kill < Kills; ++kill) {
            const pid_t writer = ::fork();
            if (writer == 0) {
                for (unsigned round = 0;; ++round) {
                    tamrack::WriteSettingsFile(file, round % 2 == 0 ? first : second);
                }
            }
            QVERIFY(writer > 0);
            // The pause lands the kill anywhere in a write, which takes a few milliseconds
            // because it waits for the disk.
            ::usleep(generator.bounded(200u, 15000u));
            ::kill(writer, SIGKILL);
            int status = 0;
            QCOMPARE(::waitpid(writer, &status, 0), writer);
            QVERIFY(WIFSIGNALED(status));

            const QByteArray now = readSettings();
            QVERIFY2(outcomes.contains(now),
                     qPrintable(QStringLiteral("kill %1 left %2 bytes: %3")
                                    .arg(kill)
                                    .arg(now.size())
                                    .arg(QString::fromLatin1(now.left(60).toHex()))));
            ++outcomes[now];
            QVERIFY(tamrack::ReadSettingsFile(file).has_value());
            // A killed writer may leave its unfinished temporary file; it never takes the name.
            for (const QString& entry : programFolderEntries()) {
                if (entry.endsWith(QStringLiteral(".tmp"))) {
                    ++leftTemporaries;
                    QFile::remove(m_program->filePath(entry));
                }
            }
        }
        qInfo("after %d kills: old %d, first %d, second %d; %d unfinished temporary files", Kills,
              outcomes[OldSettings], outcomes[whole[0]], outcomes[whole[1]], leftTemporaries);

        // The window opens on whatever whole file the last kill left.
        frm window(m_program->path());
        const QString shown = control<QLineEdit>(window, "txtPath")->text();
        QVERIFY(shown == "/old/path.nes" || shown == first.path || shown == second.path);
    }
};

QTEST_MAIN(SettingsFaultsTest)
#include "settings_faults_test.moc"
