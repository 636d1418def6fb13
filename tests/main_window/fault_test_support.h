#pragma once

// What the fault tests of the main window share beside the window fixture: watching files with
// inotify, fingerprints of files that must not change, and running one test function again in a
// child process.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "tests/support/window_test_support.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tamrack::testing {

// Everything about a file that a reader must leave alone: its bytes, size, modification and
// change times, mode and inode. The access time is left out: reading may update it.
struct FileFingerprint {
    bool exists = false;
    QByteArray sha256;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t ctimeNs = 0;
    std::uint32_t mode = 0;
    std::uint64_t inode = 0;

    static FileFingerprint of(const QString& path) {
        FileFingerprint print;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            return print;
        }
        print.exists = true;
        print.size = info.st_size;
        print.mtimeNs = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
        print.ctimeNs = std::int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec;
        print.mode = info.st_mode;
        print.inode = info.st_ino;
        QFile file(path);
        // Only a regular file is read: opening a FIFO would wait for a writer.
        if (S_ISREG(info.st_mode) && file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            hash.addData(&file);
            print.sha256 = hash.result().toHex();
        }
        return print;
    }
    QString describe() const {
        if (!exists) {
            return QStringLiteral("missing");
        }
        return QStringLiteral("size=%1 mtime=%2 ctime=%3 mode=%4 inode=%5 sha256=%6")
            .arg(size)
            .arg(mtimeNs)
            .arg(ctimeNs)
            .arg(mode, 0, 8)
            .arg(inode)
            .arg(QString::fromLatin1(sha256));
    }
    friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

// An inotify watch on files and folders. Events are read without blocking: every event the
// kernel queued before the call is returned.
class FileWatch {
public:
    struct Event {
        QString watched; // the path given to add()
        std::uint32_t mask = 0;
        QString name; // the entry inside a watched folder, or empty
        QString describe() const {
            QStringList kinds;
            const std::pair<std::uint32_t, const char*> names[] = {
                {IN_ACCESS, "ACCESS"},
                {IN_MODIFY, "MODIFY"},
                {IN_ATTRIB, "ATTRIB"},
                {IN_CLOSE_WRITE, "CLOSE_WRITE"},
                {IN_CLOSE_NOWRITE, "CLOSE_NOWRITE"},
                {IN_OPEN, "OPEN"},
                {IN_MOVED_FROM, "MOVED_FROM"},
                {IN_MOVED_TO, "MOVED_TO"},
                {IN_CREATE, "CREATE"},
                {IN_DELETE, "DELETE"},
                {IN_DELETE_SELF, "DELETE_SELF"},
                {IN_MOVE_SELF, "MOVE_SELF"}};
            for (const auto& [bit, text] : names) {
                if (mask & bit) {
                    kinds << QString::fromLatin1(text);
                }
            }
            return watched + (name.isEmpty() ? QString() : QStringLiteral(" / ") + name) +
                   QStringLiteral(": ") + kinds.join(QLatin1Char('|'));
        }
    };

    FileWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (m_fd < 0) {
            qFatal("inotify_init1 failed: errno %d", errno);
        }
    }
    ~FileWatch() { ::close(m_fd); }
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    void add(const QString& path, std::uint32_t mask) {
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
        if (wd < 0) {
            qFatal("inotify_add_watch %s failed: errno %d", qPrintable(path), errno);
        }
        m_paths[wd] = path;
    }

    std::vector<Event> take() {
        std::vector<Event> events;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0) {
                return events;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                Event record;
                record.watched = m_paths[event->wd];
                record.mask = event->mask;
                if (event->len > 0) {
                    record.name = QFile::decodeName(event->name);
                }
                events.push_back(record);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    std::map<int, QString> m_paths;
};

// How many writes of the settings file the watch saw end: events on Tamrack.cfg of the kinds in
// `ends`, each of which ends one write.
inline int settingsWrites(FileWatch& watch, std::uint32_t ends) {
    int writes = 0;
    for (const FileWatch::Event& event : watch.take()) {
        if ((event.mask & ends) && event.name == QStringLiteral("Tamrack.cfg")) {
            ++writes;
        }
    }
    return writes;
}

// Runs the test function `function` of this executable again in a child process whose
// environment holds ChildVariable, so that the function can do there what must not happen in
// the test process itself (lower a resource limit). Returns how the child ended and what it
// printed, for the caller to judge.
inline constexpr const char* ChildVariable = "TAMRACK_FAULTS_CHILD";

inline bool runningAsChild() {
    return qEnvironmentVariableIsSet(ChildVariable);
}

struct ChildRun {
    bool normalExit = false;
    int exitCode = -1;
    QString output;
};

inline ChildRun runFunctionInChild(const QString& function) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    ChildRun run;
    if (!child.waitForFinished(100'000)) {
        child.kill();
        child.waitForFinished();
    }
    run.normalExit = child.exitStatus() == QProcess::NormalExit;
    run.exitCode = child.exitCode();
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

} // namespace tamrack::testing
