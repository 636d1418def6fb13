#pragma once

#include "browse_dialog/file_system_source.h"

namespace tamrack {

// The real file system on POSIX: the mounted volumes stand in for drives, and folders are read
// with readdir, asking the file system about an entry only when its type is not in the entry
// (a symbolic link, or a file system that does not fill in the type).
class PosixFileSystemSource : public FileSystemSource {
public:
    QList<Volume> volumes() const override;
    QString currentFolder() const override;
    FolderResult openVolume(const QString& designation) override;
    ListingResult listFolder(const QString& folder, EntryKind kind) override;
};

} // namespace tamrack
