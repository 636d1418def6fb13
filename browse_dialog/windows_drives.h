#pragma once

#include "browse_dialog/file_system_source.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>

namespace tamrack {

// What Windows tells about its drive letters, and what the drive box makes of it. The Windows
// file-system source gathers the facts with the system's calls; everything decided from them
// lives here, free of those calls, so that it is tested on every system.

// The kinds of drive that GetDriveTypeW tells apart.
enum class DriveKind { Unknown, NoRootFolder, Removable, Fixed, Network, CdRom, RamDisk };

struct DriveFacts {
    QChar letter; // 'A' to 'Z'
    DriveKind kind = DriveKind::Unknown;
    QString label;             // the volume's label; empty when it has none or was not read
    QByteArray fileSystemType; // "NTFS", "FAT32"; empty when not read
    QString share;             // a network drive's share ("\\server\games"); else empty
};

// The drive letters of the mask that GetLogicalDrives gives (bit 0 is A), in order.
QList<QChar> DriveLettersOf(std::uint32_t mask);

// Whether the drive box may read the label of the drive while it fills itself. A network drive
// is never asked: its server may take a minute to answer, or never do; its share is shown
// instead, which the system knows without asking the server. Nor is a floppy drive (A:, B:),
// which spins its disk for seconds to answer.
bool MayReadLabelOf(QChar letter, DriveKind kind);

// The drive box's entry for a drive, its designation and its root: the letter in lower case with
// ":" and the label in brackets ("c: [SYSTEM]", "d:" when it has none, "h: [\\server\games]" for
// a network drive), designation "c:", root "C:/".
Volume VolumeOf(const DriveFacts& drive);

// A folder path as Windows writes it (GetCurrentDirectoryW, a name typed), in the form the
// file-system source uses: "/" separators, the drive letter in upper case, no separator at the
// end except at a root ("C:/"), and the "\\?\" of long paths taken off ("\\?\UNC\server\share\x"
// becomes "//server/share/x").
QString FolderFromWindowsPath(const QString& path);

} // namespace tamrack
