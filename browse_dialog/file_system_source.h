#pragma once

#include "shared/failure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tamrack {

// A volume the drive box offers: the text its entry shows, the designation that opens it and
// its root folder. On POSIX all three are the volume's root path ("/", "/media/usb"); on
// Windows the entry is the drive letter with its label ("c: [SYSTEM]"), the designation the
// letter and ":", the root "C:/" (see windows_drives.h). The rest is what the system's table of
// volumes says about it, read with the entry, so that a network volume is never asked anything:
// one whose server is gone would not answer.
struct Volume {
    QString entry;
    QString designation;
    QString root;
    QByteArray fileSystemType; // "ext4", "nfs4", "cifs"; empty when not known
    QString device;            // what is mounted: "/dev/sda1", "server:/export"
    bool network = false;      // reached over a network; never asked for its size or state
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

    // The volumes to offer, in the order to offer them, read anew from the system on each call
    // without asking a network volume anything (only a local drive is asked for its label). The
    // dialog reads them once per showing and once per drive change, and keeps them meanwhile.
    virtual QList<Volume> volumes() const = 0;

    // The process's current folder, absolute. Reading it never changes it. It may no longer
    // exist (deleted since), and may be empty where even its place is unknown.
    virtual QString currentFolder() const = 0;

    // The folder that choosing `volume` opens: its root. Fails with 68 (device unavailable) when
    // the volume is gone or cannot be read.
    virtual FolderResult openVolume(const Volume& volume) = 0;

    // The names (without folder) of the subfolders or of the files in `folder`, sorted without
    // regard to case. Files are what can be opened as a file: hidden ones included, devices,
    // pipes and sockets left out. Symbolic links count as what they point to.
    virtual ListingResult listFolder(const QString& folder, EntryKind kind) = 0;
};

// The root of the volume holding `folder`: the longest root in `volumes` that is `folder` or one
// of its ancestors; when none is (a folder on a volume that is not offered), the share
// "//server/share" for a folder on a Windows share, else "/".
QString VolumeRootOf(const QList<Volume>& volumes, const QString& folder);

// The volume in `volumes` whose designation is `text`, or null.
const Volume* FindVolume(const QList<Volume>& volumes, const QString& text);

// Sorts names as the lists show them: without regard to case, ties in a fixed order.
void SortNamesForListing(QStringList& names);

} // namespace tamrack
