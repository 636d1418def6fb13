#pragma once

#include "browse_dialog/file_system_source.h"

#include <QListView>

#include <optional>

namespace tamrack {

class FolderRowsModel;

// The folder list: the chain of folders from the volume's root down to the open folder, then
// the open folder's subfolders. A double-click opens an entry by itself; a click or an arrow key
// only highlights one. Rows carry their text (a folder's name, the root's path) as DisplayRole.
class FolderList : public QListView {
    Q_OBJECT
public:
    explicit FolderList(FileSystemSource& source, QWidget* parent = nullptr);
    ~FolderList() override;

    // The open folder.
    QString path() const { return m_path; }

    // The volumes that designations name and that the chain of folders starts from. The list
    // keeps them until given others, so opening folders never reads the table of volumes.
    void setVolumes(QList<Volume> volumes) { m_volumes = std::move(volumes); }
    const QList<Volume>& volumes() const { return m_volumes; }

    // Opens a folder, given as a full path or as a bare volume designation. On failure nothing
    // changes and the failure is returned. Opening another folder than the open one raises
    // folderChanged(); opening the same one again reads it anew, quietly.
    std::optional<Failure> setPath(const QString& folderOrDesignation);

    // The highlighted entry's row, -1 when none is highlighted.
    int listIndex() const;
    int listCount() const;
    // The full path of the entry at `index`; the open folder for -1; empty outside the list.
    QString list(int index) const;

signals:
    void folderChanged();
    // A character typed while the list has the focus, as its character code (13 for Enter).
    void characterTyped(int characterCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FileSystemSource& m_source;
    FolderRowsModel* m_model;
    QList<Volume> m_volumes;
    QString m_path;
};

} // namespace tamrack
