#pragma once

#include "browse_dialog/file_system_source.h"

namespace tamrack {

// The real file system on Windows: the drive letters are the drives (what the drive box makes of
// them is decided in windows_drives.h), and folders are read with FindFirstFileExW. Paths are
// UTF-16 at the system's calls only.
class WindowsFileSystemSource : public FileSystemSource {
public:
    QList<Volume> volumes() const override;
    QString currentFolder() const override;
    FolderResult openVolume(const Volume& volume) override;
    ListingResult listFolder(const QString& folder, EntryKind kind) override;
};

} // namespace tamrack
