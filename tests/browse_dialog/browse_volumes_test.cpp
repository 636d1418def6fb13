// The browse dialog and the volumes: when it reads the table of volumes, a drive that goes away
// while it is shown, and a current folder that no longer exists.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/windows_drives.h"
#include "browse_test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#ifndef _WIN32
#include "browse_dialog/posix_file_system_source.h"
#endif

namespace tamrack::testing {

class BrowseVolumesTest : public QObject, public BrowseDialogFixture {
    Q_OBJECT

private:
    // Opens the drop-down and chooses the entry already shown, with the keyboard.
    void chooseShownDriveAgain() {
        driveBox()->showPopup();
        QTRY_VERIFY(driveBox()->view()->isVisible());
        QTest::keyClick(driveBox()->view(), Qt::Key_Return);
        QTRY_VERIFY(!driveBox()->view()->isVisible());
    }

private slots:
    void init() { prepare(); }

    void cleanup() { finish(); }

    void theVolumesAreReadOncePerShowingAndOncePerDriveChange() {
        showDialog(*m_source);
        QCOMPARE(m_source->volumeReadings(), 1);
        dirList()->setCurrentIndex(rowWithText(*dirList(), QStringLiteral("roms")));
        QTest::keyClick(dirList(), Qt::Key_Return);
        doubleClickRow(*dirList(), rowWithText(*dirList(), QStringLiteral("/")));
        QCOMPARE(fileList()->path(), QStringLiteral("/"));
        QCOMPARE(m_source->volumeReadings(), 1);
        pickDrive(QStringLiteral("/mnt/usb"));
        QCOMPARE(fileList()->path(), QStringLiteral("/mnt/usb"));
        QCOMPARE(m_source->volumeReadings(), 2);
        pickDrive(QStringLiteral("/mnt/gone"));
        QCOMPARE(m_source->volumeReadings(), 3);
        QCOMPARE(messages(), QStringList{"Drive /mnt/gone: not ready!"});
    }

    // Its empty mount point folder is not opened in its place.
    void aDriveUnmountedSinceTheShowingIsNotReady() {
        showDialog(*m_source);
        m_source->removeVolume(QStringLiteral("/mnt/usb"));
        pickDrive(QStringLiteral("/mnt/usb"));
        QCOMPARE(messages(), QStringList{"Drive /mnt/usb: not ready!"});
        QCOMPARE(fileList()->path(), QStringLiteral("/home/ann"));
    }

    void aCurrentFolderThatIsGoneOpensTheRootOfItsVolume_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("folders");
        QTest::addColumn<QString>("files");
        QTest::newRow("on-the-root-volume") << "/home/ann/deleted"
                                            << "/"
                                            << "/|home|mnt"
                                            << "top.nes";
        QTest::newRow("on-another-volume") << "/mnt/usb/gone/deeper"
                                           << "/mnt/usb"
                                           << "/mnt/usb"
                                           << "photo.jpg";
        QTest::newRow("place-unknown") << ""
                                       << "/"
                                       << "/|home|mnt"
                                       << "top.nes";
    }
    void aCurrentFolderThatIsGoneOpensTheRootOfItsVolume() {
        QFETCH(QString, current);
        QFETCH(QString, drive);
        QFETCH(QString, folders);
        QFETCH(QString, files);
        m_source->setCurrentFolder(current);
        showDialog(*m_source);
        QCOMPARE(driveBox()->currentEntry(), drive);
        QCOMPARE(rowsOf(*dirList()), folders);
        QCOMPARE(dirList()->path(), drive);
        QCOMPARE(fileList()->path(), drive);
        QCOMPARE(rowsOf(*fileList()), files);
        QVERIFY(messages().isEmpty());
        clickRow(*fileList(), fileList()->model()->index(0, 0));
        QTest::mouseClick(control<QPushButton>("cmdOK"), Qt::LeftButton);
        QCOMPARE(mdlBrowse::BrowsePath, QDir::cleanPath(drive + QLatin1Char('/') + files));
    }

    // The current folder is gone and its volume cannot be read at first either: the lists stay
    // empty, and once the volume is back, choosing its drive again opens it.
    void choosingTheShownDriveAgainOpensItWhenNothingIsOpen() {
        m_source->setCurrentFolder(QStringLiteral("/mnt/usb/gone"));
        m_source->setVolumeFailure(QStringLiteral("/mnt/usb"),
                                   MakeFailure(FailureNumber::DeviceUnavailable));
        showDialog(*m_source);
        QCOMPARE(driveBox()->currentEntry(), QStringLiteral("/mnt/usb"));
        QCOMPARE(rowsOf(*dirList()), QString());
        QCOMPARE(rowsOf(*fileList()), QString());

        chooseShownDriveAgain();
        QCOMPARE(messages(), QStringList{"Drive /mnt/usb: not ready!"});
        m_source->setVolumeFailure(QStringLiteral("/mnt/usb"), std::nullopt);
        chooseShownDriveAgain();
        QCOMPARE(messages().size(), 1);
        QCOMPARE(rowsOf(*dirList()), QStringLiteral("/mnt/usb"));
        QCOMPARE(rowsOf(*fileList()), QStringLiteral("photo.jpg"));

        // With its folder open, choosing the same drive again changes nothing.
        dirList()->setPath(QStringLiteral("/mnt/usb"));
        const int readings = m_source->readings();
        chooseShownDriveAgain();
        QCOMPARE(m_source->readings(), readings);
        QCOMPARE(messages().size(), 1);
    }

    // Drives by letter, as Windows has them: the entry's first character is the drive letter,
    // which opens the drive and names it in the message. Each row picks one drive after the
    // dialog has opened on C:; a drive that fails leaves the lists on C:\Games.
    void drivesByLetter_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("folders"); // the root as the system writes it, then the rest
        QTest::addColumn<QString>("files");
        QTest::addColumn<QString>("chosen"); // the path OK gives for the first file
        const QString c = QDir::toNativeSeparators(QStringLiteral("C:/"));
        const QString d = QDir::toNativeSeparators(QStringLiteral("D:/"));
        QTest::newRow("a-ready-drive-opens-at-its-root") << "d:"
                                                         << "" << d + "|Music"
                                                         << "top.bin" << d + "top.bin";
        QTest::newRow("a-drive-without-a-medium-is-not-ready")
            << "e:"
            << "Drive e: not ready!" << c + "|Games"
            << "zelda.nes" << QDir::toNativeSeparators(QStringLiteral("C:/Games/zelda.nes"));
        QTest::newRow("a-network-drive-fails-with-its-own-text")
            << "h: [\\\\nas\\games]"
            << "Device I/O errorCode 57" << c + "|Games"
            << "zelda.nes" << QDir::toNativeSeparators(QStringLiteral("C:/Games/zelda.nes"));
    }
    void drivesByLetter() {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(QString, folders);
        QFETCH(QString, files);
        QFETCH(QString, chosen);
        FakeFileSystemSource source({"C:/Games/zelda.nes", "D:/top.bin", "D:/Music/"},
                                    QStringLiteral("C:/Games"));
        source.addVolume(VolumeOf({u'C', DriveKind::Fixed, QStringLiteral("SYSTEM"), "NTFS", {}}));
        source.addVolume(VolumeOf({u'D', DriveKind::Fixed, {}, "FAT32", {}}));
        source.addVolume(VolumeOf({u'E', DriveKind::CdRom, {}, {}, {}}),
                         MakeFailure(FailureNumber::DeviceUnavailable));
        source.addVolume(
            VolumeOf({u'H', DriveKind::Network, {}, {}, QStringLiteral("\\\\nas\\games")}),
            MakeFailure(FailureNumber::DeviceIoError));
        showDialog(source);
        QCOMPARE(driveBox()->currentEntry(), QStringLiteral("c: [SYSTEM]"));
        QCOMPARE(rowsOf(*dirList()), QDir::toNativeSeparators(QStringLiteral("C:/")) + "|Games");

        pickDrive(entry);
        QCOMPARE(messages(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(driveBox()->currentEntry(), entry);
        QCOMPARE(rowsOf(*dirList()), folders);
        QCOMPARE(rowsOf(*fileList()), files);
        clickRow(*fileList(), fileList()->model()->index(0, 0));
        QTest::mouseClick(cmdOK(), Qt::LeftButton);
        QCOMPARE(mdlBrowse::BrowsePath, chosen);
    }

#ifndef _WIN32
    // The real file system: the process's current folder is deleted under it. Windows refuses
    // to delete a folder that a process has as its current one.
    void theDeletedCurrentFolderOnDiskOpensTheRootOfItsVolume() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString gone = dir.filePath(QStringLiteral("gone"));
        QVERIFY(QDir().mkdir(gone));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(gone));
        QVERIFY(QDir().rmdir(gone));
        PosixFileSystemSource source;
        const QString current = source.currentFolder();
        const QString root = VolumeRootOf(source.volumes(), gone);
        showDialog(source);
        QVERIFY(QDir::setCurrent(before));
        // Without /proc (a bare chroot) its place is unknown, and the dialog starts at "/".
        const bool placeKnown = QFileInfo::exists(QStringLiteral("/proc/self/cwd"));
        QCOMPARE(current, placeKnown ? gone : QString());
        QCOMPARE(driveBox()->currentEntry(), root);
        QCOMPARE(dirList()->path(), root);
        QCOMPARE(fileList()->path(), root);
        QVERIFY(dirList()->listCount() > 1); // the root and what it holds
    }
#endif
};

} // namespace tamrack::testing

QTEST_MAIN(tamrack::testing::BrowseVolumesTest)
#include "browse_volumes_test.moc"
