#pragma once

#include "shared/failure.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamrack {

// A volume the drive box offers: the text its entry shows, the designation that opens it and
// its root folder. On POSIX all three are the volume's root path ("/", "/media/usb"); on
// Windows the entry is the drive ("C:\"), the designation its letter and ":", the root "C:/".
struct Volume {
    QString entry;
    QString designation;
    QString root;
};

// A folder, or the failure met while finding it.
struct FolderResult {
    QString folder;
    std::optional<Failure> failure;
};

// The names in one folder, or the failure met while reading it.
struct ListingResult {
    QStringList names;
    std::optional<Failure> failure;
};

enum class EntryKind { Folders, Files };

// Everything the browse dialog learns about drives, folders and files comes through this, so a
// test can hand the dialog a file system of its own, with volumes that fail as it likes.
// Folder paths use "/" as separator and never end in one, except a root ("/", "C:/").
class FileSystemSource {
public:
    virtual ~FileSystemSource() = default;

    // The volumes to offer, in the order to offer them.
    virtual QList<Volume> volumes() const = 0;

    // The process's current folder, absolute. Reading it never changes it.
    virtual QString currentFolder() const = 0;

    // The folder that a bare designation opens: the volume's root. Fails with 68 (device
    // unavailable) when the volume is gone or cannot be read.
    virtual FolderResult openVolume(const QString& designation) = 0;

    // The names (without folder) of the subfolders or of the files in `folder`, sorted without
    // regard to case. Files are what can be opened as a file: hidden ones included, devices,
    // pipes and sockets left out. Symbolic links count as what they point to.
    virtual ListingResult listFolder(const QString& folder, EntryKind kind) = 0;

    // The root of the volume holding `folder`: the longest volume root that is `folder` or one
    // of its ancestors, or "/" when none is (a folder on a volume that is not offered).
    QString volumeRootOf(const QString& folder) const;

    // True when `text` is the designation of one of the volumes.
    bool isDesignation(const QString& text) const;
};

// Sorts names as the lists show them: without regard to case, ties in a fixed order.
void SortNamesForListing(QStringList& names);

} // namespace tamrack
