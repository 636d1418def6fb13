#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QFileSystemWatcher;
class QTimer;

namespace tamrack {

// Tells when a file may have changed: its bytes or its length, or its entry in its folder
// (deleted, made again, renamed over). The file is watched and so is its folder: a watch on the
// file alone ends with the file, and the file made again under its name would go unseen.
//
// The file's entry is also looked at every second (its length and time of last writing), for
// the changes that no notice reports: a file on a network share changed by another machine, a
// file system without notices, a notice lost while a watch is being set up.
class FileChangeWatch : public QObject {
    Q_OBJECT

public:
    explicit FileChangeWatch(QObject* parent = nullptr);
    ~FileChangeWatch() override;

    // Watches the file of the path bytes `path` and its folder, in place of what was watched.
    void watch(const std::string& path);
    // Watches the file that has the name now, or none while there is none: the file watched
    // before may have been deleted or renamed over since. Call it before reading the file, so
    // that a change made while it is read is told too.
    void rewatch();

signals:
    void changed();

private:
    struct Watched;
    // What a look at the file's entry shows; equal looks: no change seen.
    struct Look {
        bool exists = false;
        std::uint64_t length = 0;
        std::int64_t written = 0; // in the file system clock's ticks
        bool operator==(const Look&) const = default;
    };
    static Look lookAt(const std::string& path);
    void onFolderChanged();
    void onPoll();

    QFileSystemWatcher* m_watcher = nullptr;
    std::string m_path;
    std::unique_ptr<Watched> m_file;
    std::unique_ptr<Watched> m_folder;
    QTimer* m_poll = nullptr;
    Look m_look;
};

} // namespace tamrack
