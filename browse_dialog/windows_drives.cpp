/*
 * Turns Windows drive facts into the volumes the browse dialog lists, and brings Windows paths
 * into the "/" form those volumes use.
 */
#include "browse_dialog/windows_drives.h"

namespace tamrack {

QList<QChar> DriveLettersOf(std::uint32_t mask) {
    QList<QChar> letters;
    for (int bit = 0; bit < 26; ++bit) {
        // Bit 0 is A and bit 25 is Z; a mask of 5 gives A and C, and bits above 25 are ignored.
        if ((mask >> bit) & 1U) {
            letters.push_back(QChar(u'A' + bit));
        }
    }
    return letters;
}

bool MayReadLabelOf(QChar letter, DriveKind kind) {
    switch (kind) {
    case DriveKind::Fixed:
    case DriveKind::CdRom:
    case DriveKind::RamDisk:
        return true;
    case DriveKind::Removable:
        return letter != QLatin1Char('A') && letter != QLatin1Char('B');
    case DriveKind::Network:
    case DriveKind::NoRootFolder:
    case DriveKind::Unknown:
        break;
    }
    return false;
}

Volume VolumeOf(const DriveFacts& drive) {
    const QString designation = drive.letter.toLower() + QLatin1Char(':');
    const bool network = drive.kind == DriveKind::Network;
    const QString shown = network ? drive.share : drive.label;
    // For letter 'C' labelled "System" the entry is "c: [System]", the designation "c:" and the
    // root "C:/"; a network drive shows its share instead of its label.
    const QString entry =
        shown.isEmpty() ? designation : designation + QStringLiteral(" [") + shown + u']';
    const QString root = drive.letter.toUpper() + QStringLiteral(":/");
    return Volume{
        entry, designation, root, drive.fileSystemType, network ? drive.share : QString(), network};
}

QString FolderFromWindowsPath(const QString& path) {
    QString folder = path;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Extended-length prefixes are removed: "\\?\UNC\srv\share\" becomes "//srv/share/", and
    // "\\?\C:\x" becomes "C:/x".
    if (folder.startsWith(QLatin1String("//?/UNC/"), Qt::CaseInsensitive)) {
        folder = QStringLiteral("//") + folder.mid(8);
    } else if (folder.startsWith(QLatin1String("//?/"))) {
        folder = folder.mid(4);
    }
    const bool share = folder.startsWith(QLatin1String("//"));
    const bool drive = !share && folder.size() >= 2 && folder.at(1) == QLatin1Char(':');
    if (drive) {
        folder[0] = folder.at(0).toUpper();
        if (folder.size() == 2) {
            folder += QLatin1Char('/');
        }
    }
    // "C:/" and "/" are roots and keep their "/"; "//server/share/" is no root but a share's
    // folder written with one too many.
    const qsizetype rootLength = drive ? 3 : 1;
    // Extra trailing separators go: "C:/Temp//" becomes "C:/Temp", while a bare "c:" has already
    // been made "C:/" and stays.
    while (folder.size() > rootLength && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder;
}

} // namespace tamrack
