// What the drive box makes of Windows' drive letters, and the folder paths Windows gives. None of
// it calls Windows, so it runs on every system.

#include "browse_dialog/drive_designation.h"
#include "browse_dialog/file_system_source.h"
#include "browse_dialog/windows_drives.h"

#include <QTest>

// Registers DriveKind so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(tamrack::DriveKind)

namespace tamrack::testing {

// VolumeOf builds a Volume from a drive record, and DriveLetterOf reads the letter back from the
// box entry. DriveDesignationOf gives the designation for that letter, and VolumeRootOf finds the
// root of the volume holding a folder. The tests check that these agree with each other.
class WindowsDrivesTest : public QObject {
    Q_OBJECT

private slots:
    // The entry shows the letter and what names the drive; the dialog reads the letter back
    // from the entry, and that must open this very drive and name it in its messages.
    void drivesAsTheDriveBoxOffersThem_data() {
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<DriveKind>("kind");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("share");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("root");
        QTest::newRow("fixed-with-label") << QChar(u'C') << DriveKind::Fixed << "SYSTEM"
                                          << ""
                                          << "c: [SYSTEM]"
                                          << "C:/";
        QTest::newRow("no-label") << QChar(u'D') << DriveKind::Removable << ""
                                  << ""
                                  << "d:"
                                  << "D:/";
        // The label's own colon and brackets appear inside the entry as they are. Reading the
        // letter back must still give "e".
        QTest::newRow("label-with-colon-and-brackets")
            << QChar(u'E') << DriveKind::CdRom << "DISC:[2]"
            << ""
            << "e: [DISC:[2]]"
            << "E:/";
        QTest::newRow("non-ascii-label") << QChar(u'F') << DriveKind::Fixed << "Spiele 日本"
                                         << ""
                                         << "f: [Spiele 日本]"
                                         << "F:/";
        // A network drive shows its share in the brackets, and its label is ignored.
        QTest::newRow("network-shows-its-share-not-a-label")
            << QChar(u'H') << DriveKind::Network << "ignored"
            << "\\\\nas\\games"
            << "h: [\\\\nas\\games]"
            << "H:/";
        // With no share known, the entry is the lower-case letter alone.
        QTest::newRow("network-share-unknown") << QChar(u'Z') << DriveKind::Network << ""
                                               << ""
                                               << "z:"
                                               << "Z:/";
    }
    void drivesAsTheDriveBoxOffersThem() {
        QFETCH(QChar, letter);
        QFETCH(DriveKind, kind);
        QFETCH(QString, label);
        QFETCH(QString, share);
        QFETCH(QString, entry);
        QFETCH(QString, root);
        // The record holds letter, kind, label, file system type and share.
        const Volume volume = VolumeOf({letter, kind, label, "NTFS", share});
        QCOMPARE(volume.entry, entry);
        QCOMPARE(volume.root, root);
        QCOMPARE(volume.network, kind == DriveKind::Network);
        // The letter is read back in lower case and must map to the same designation the volume
        // carries.
        const QString shownLetter = DriveLetterOf(volume.entry);
        QCOMPARE(shownLetter, QString(letter.toLower()));
        QCOMPARE(DriveDesignationOf(shownLetter), volume.designation);
        // A folder under the root resolves to that root; for example, "C:/Games/Roms" gives "C:/".
        QCOMPARE(VolumeRootOf({volume}, root + QStringLiteral("Games/Roms")), root);
    }

    // A POSIX volume's entry is its root path and stands for the letter as it is, even one that
    // holds a colon.
    void rootPathsStandForThemselves_data() {
        // The last row has a colon in its path, yet the whole path must still come back unchanged.
        QTest::addColumn<QString>("entry");
        QTest::newRow("root") << "/";
        QTest::newRow("mount-point") << "/media/usb";
        QTest::newRow("mount-point-with-colon") << "/mnt/c:";
    }
    void rootPathsStandForThemselves() {
        QFETCH(QString, entry);
        QCOMPARE(DriveLetterOf(entry), entry);
        QCOMPARE(DriveDesignationOf(DriveLetterOf(entry)), entry);
    }

    // Reading a label asks the drive itself: only where it answers at once.
    void labelsAreReadWhereTheDriveAnswersAtOnce_data() {
        // Labels are read for fixed, RAM and CD-ROM drives and for removable drives other than A
        // and B. They are not read for A or B, for network drives, for drives without a root
        // folder, or for unknown drives. E and A are both removable, so the letter alone decides
        // those two rows.
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<DriveKind>("kind");
        QTest::addColumn<bool>("read");
        QTest::newRow("fixed") << QChar(u'C') << DriveKind::Fixed << true;
        QTest::newRow("usb-stick") << QChar(u'E') << DriveKind::Removable << true;
        QTest::newRow("optical-or-mounted-image") << QChar(u'F') << DriveKind::CdRom << true;
        QTest::newRow("ram-disk") << QChar(u'R') << DriveKind::RamDisk << true;
        QTest::newRow("floppy-a") << QChar(u'A') << DriveKind::Removable << false;
        QTest::newRow("floppy-b") << QChar(u'B') << DriveKind::Removable << false;
        QTest::newRow("network") << QChar(u'H') << DriveKind::Network << false;
        QTest::newRow("no-root-folder") << QChar(u'Q') << DriveKind::NoRootFolder << false;
        QTest::newRow("unknown") << QChar(u'U') << DriveKind::Unknown << false;
    }
    void labelsAreReadWhereTheDriveAnswersAtOnce() {
        QFETCH(QChar, letter);
        QFETCH(DriveKind, kind);
        QFETCH(bool, read);
        QCOMPARE(MayReadLabelOf(letter, kind), read);
    }

    // Bit 0 is A and bit 25 is Z. For example, 0xFC000004 sets bits 26 to 31, which are ignored,
    // plus bit 2, which gives "C". 0x3FFFFFF sets bits 0 to 25, which gives all 26 letters.
    void driveLettersOfTheMask_data() {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<QString>("letters");
        QTest::newRow("none") << quint32(0) << "";
        QTest::newRow("c-and-z") << quint32((1U << 2) | (1U << 25)) << "CZ";
        QTest::newRow("all") << quint32(0x3FFFFFF) << "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        QTest::newRow("bits-past-z-ignored") << quint32(0xFC000004) << "C";
    }
    void driveLettersOfTheMask() {
        QFETCH(quint32, mask);
        QFETCH(QString, letters);
        QString got;
        for (const QChar letter : DriveLettersOf(mask)) {
            got += letter;
        }
        QCOMPARE(got, letters);
    }

    // The folder as Windows gives it, then the folder and the root of its volume as the lists
    // use them, with C: the only drive.
    void foldersFromWindowsPaths_data() {
        // Backslashes become slashes and the drive letter is upper-cased. A trailing separator is
        // dropped except at a drive root. The "\\?\" prefix is removed, and "\\?\UNC\" becomes
        // "//". A share's root is "//server/share". A folder on D:, which is not among the
        // volumes, falls back to the root "/".
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("root");
        QTest::newRow("folder") << "C:\\Games\\Roms"
                                << "C:/Games/Roms"
                                << "C:/";
        QTest::newRow("lower-case-letter") << "c:\\Games"
                                           << "C:/Games"
                                           << "C:/";
        QTest::newRow("root") << "C:\\"
                              << "C:/"
                              << "C:/";
        QTest::newRow("separator-at-the-end") << "C:\\Games\\"
                                              << "C:/Games"
                                              << "C:/";
        QTest::newRow("long-form") << "\\\\?\\C:\\Games"
                                   << "C:/Games"
                                   << "C:/";
        QTest::newRow("long-form-root") << "\\\\?\\C:\\"
                                        << "C:/"
                                        << "C:/";
        QTest::newRow("share") << "\\\\nas\\tools\\bin"
                               << "//nas/tools/bin"
                               << "//nas/tools";
        QTest::newRow("share-itself") << "\\\\nas\\tools\\"
                                      << "//nas/tools"
                                      << "//nas/tools";
        QTest::newRow("long-form-share") << "\\\\?\\UNC\\nas\\tools\\bin"
                                         << "//nas/tools/bin"
                                         << "//nas/tools";
        QTest::newRow("on-a-drive-not-offered") << "D:\\x"
                                                << "D:/x"
                                                << "/";
    }
    void foldersFromWindowsPaths() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, root);
        QCOMPARE(FolderFromWindowsPath(path), folder);
        // The only volume is C:, with an empty label, file system type and share.
        const QList<Volume> volumes{VolumeOf({u'C', DriveKind::Fixed, {}, {}, {}})};
        QCOMPARE(VolumeRootOf(volumes, folder), root);
    }
};

} // namespace tamrack::testing

// Runs with a QCoreApplication only; nothing here needs widgets.
QTEST_GUILESS_MAIN(tamrack::testing::WindowsDrivesTest)
#include "windows_drives_test.moc"
