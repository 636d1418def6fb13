#pragma once

#include <QObject>

#include <memory>
#include <string>

class QFileSystemWatcher;

namespace tamrack {

// Tells when a file may have changed: its bytes or its length, or its entry in its folder
// (deleted, made again, renamed over). The file is watched and so is its folder: a watch on the
// file alone ends with the file, and the file made again under its name would go unseen.
class FileChangeWatch : public QObject {
    Q_OBJECT

public:
    explicit FileChangeWatch(QObject* parent = nullptr);
    ~FileChangeWatch() override;

    // Watches the file of the path bytes `path` and its folder, in place of what was watched.
    void watch(const std::string& path);
    // Watches the file that has the name now, or none while there is none: the file watched
    // before may have been deleted or renamed over since.
    void rewatch();

signals:
    void changed();

private:
    struct Watched;
    void onFolderChanged();

    QFileSystemWatcher* m_watcher = nullptr;
    std::string m_path;
    std::unique_ptr<Watched> m_file;
    std::unique_ptr<Watched> m_folder;
};

} // namespace tamrack
