#include "byte_viewer/file_change_watch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "shared/native_path.h"
#endif

#ifdef __linux__
#include "shared/posix_io.h"

#include <fcntl.h>
#endif

namespace tamrack {

namespace {

// The folder part of the path bytes `path`.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of("/\\");
#else
    const auto slash = path.rfind('/');
#endif
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// How often the file's entry is looked at: a stat a second costs nothing, and a change no
// notice told of still shows within a second.
constexpr int PollMilliseconds = 1000;

} // namespace

// A name QFileSystemWatcher watches for path bytes. It takes a QString, which Qt turns back into
// bytes as UTF-8, so a name that is not UTF-8 has no QString of its own. On Linux such a name is
// watched through a descriptor opened only to name it (O_PATH reads nothing), as
// /proc/self/fd/N: the watch follows that to the file or folder itself. The descriptor is held
// while the watch lasts. Elsewhere names are UTF-8 (Windows) or the watch is left out.
struct FileChangeWatch::Watched {
    QString name; // empty: nothing watched
#ifdef __linux__
    FileDescriptor held;
#endif

    explicit Watched(const std::string& path) {
        const QString text = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
        if (text.toUtf8().toStdString() == path) {
            name = text;
            return;
        }
#ifdef __linux__
        held = FileDescriptor(::open(path.c_str(), O_PATH | O_CLOEXEC));
        if (held.isOpen()) {
            name = QStringLiteral("/proc/self/fd/%1").arg(held.get());
        }
#endif
    }
};

FileChangeWatch::FileChangeWatch(QObject* parent)
    : QObject(parent), m_watcher(new QFileSystemWatcher(this)) {
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &FileChangeWatch::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &FileChangeWatch::onFolderChanged);
    m_poll = new QTimer(this);
    m_poll->setInterval(PollMilliseconds);
    connect(m_poll, &QTimer::timeout, this, &FileChangeWatch::onPoll);
}

FileChangeWatch::~FileChangeWatch() = default;

void FileChangeWatch::watch(const std::string& path) {
    if (!m_watcher->files().isEmpty()) {
        m_watcher->removePaths(m_watcher->files());
    }
    if (!m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_file.reset();
    m_path = path;
    m_folder = std::make_unique<Watched>(folderOf(path));
    if (!m_folder->name.isEmpty()) {
        m_watcher->addPath(m_folder->name);
    }
    rewatch();
    m_poll->start();
}

void FileChangeWatch::rewatch() {
    if (m_file && !m_file->name.isEmpty()) {
        m_watcher->removePath(m_file->name);
    }
    m_file.reset();
    m_file = std::make_unique<Watched>(m_path);
    // A missing file is not watched (Qt would warn of it); its folder tells when it comes. Nor
    // is a folder that has taken the file's name: Windows keeps a watched folder from being
    // removed until its watch ends, so the file could not come back under its name.
    const QFileInfo now(m_file->name);
    if (!m_file->name.isEmpty() && now.exists() && !now.isDir()) {
        m_watcher->addPath(m_file->name);
    }
    m_look = lookAt(m_path);
}

FileChangeWatch::Look FileChangeWatch::lookAt(const std::string& path) {
    std::filesystem::path name;
    try {
#ifdef _WIN32
        name = NativePath(path);
#else
        name = path;
#endif
    } catch (...) {
        return {}; // a name the system cannot take: nothing there to change
    }
    std::error_code failed;
    Look look;
    const auto length = std::filesystem::file_size(name, failed);
    if (failed) {
        return look; // gone, or no longer a file
    }
    const auto written = std::filesystem::last_write_time(name, failed);
    look.exists = true;
    look.length = static_cast<std::uint64_t>(length);
    look.written = failed ? 0 : static_cast<std::int64_t>(written.time_since_epoch().count());
    return look;
}

void FileChangeWatch::onPoll() {
    const Look now = lookAt(m_path);
    if (now != m_look) {
        m_look = now; // and again by rewatch() when the listener reads the file anew
        emit changed();
    }
}

void FileChangeWatch::onFolderChanged() {
    // While the file itself is watched, its own watch tells of every change to it; entries
    // made and removed beside it are nothing to the viewer.
    if (m_file == nullptr || !m_watcher->files().contains(m_file->name)) {
        emit changed();
    }
}

} // namespace tamrack
