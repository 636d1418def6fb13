#pragma once

#include "browse_dialog/file_system_source.h"
#include "browse_dialog/mount_table.h"

namespace tamrack {

// The real file system on POSIX: the mounted volumes stand in for drives (as the mount table
// lists them, see mount_table.h; a test can hand it a table of its own), and folders are read
// with readdir, asking the file system about an entry only when its type is not in the entry
// (a symbolic link, or a file system that does not fill in the type).
class PosixFileSystemSource : public FileSystemSource {
public:
    explicit PosixFileSystemSource(QByteArray mountTable = ProcessMountTable);

    QList<Volume> volumes() const override;
    QString currentFolder() const override;
    FolderResult openVolume(const Volume& volume) override;
    ListingResult listFolder(const QString& folder, EntryKind kind) override;

private:
    QByteArray m_mountTable;
};

} // namespace tamrack
