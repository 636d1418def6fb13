// The real file system as the dialog sees it, in a folder made for each test.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/posix_file_system_source.h"
#include "browse_test_support.h"
#include "shared/ui/path_text.h"
#include "tests/support/qt_test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace tamrack::testing {

// Each test runs in a new temporary folder holding plain files, folders, names that start with a
// dot, a link to a file, a link to a folder, a dangling link and a named pipe. The member source
// is default-constructed; the mount table test builds its own source from a table path.
class PosixFileSystemSourceTest : public QObject {
    Q_OBJECT

private:
    // Held through a pointer so that init can create a new folder for every test.
    std::unique_ptr<QTemporaryDir> m_dir;
    PosixFileSystemSource m_source;

    // Joins a name to the temporary folder's path; the name may contain subfolders, as in
    // "Sub/inner.bin".
    QString at(const QString& name) const { return m_dir->filePath(name); }
    // Opening the file for writing creates it empty. If that fails, QVERIFY returns only from this
    // helper.
    void makeFile(const QString& name) {
        QFile file(at(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // mkpath creates "Sub" and "Sub/deeper" in one call.
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Sub/deeper")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("alpha")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral(".config")));
        for (const char* name : {"b.bin", "A.txt", "c.nes", ".hidden", "Sub/inner.bin"}) {
            makeFile(QString::fromLatin1(name));
        }
        QVERIFY(QFile::link(at(QStringLiteral("c.nes")), at(QStringLiteral("link-to-file"))));
        QVERIFY(QFile::link(at(QStringLiteral("alpha")), at(QStringLiteral("link-to-folder"))));
        // "gone" is never created, so this link dangles.
        QVERIFY(QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("dangling"))));
        // The pipe can be read and written only by its owner.
        QCOMPARE(mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0600), 0);
    }

    void cleanup() {
        // QTemporaryDir would remove by names it decodes, which miss the foreign ones.
        std::filesystem::remove_all(m_dir->path().toStdString());
    }

    // The file listing leaves out the folders, the pipe and the dangling link, but keeps the link
    // to a file. The link to a folder is listed as a folder. Names are sorted without regard to
    // case, so "A.txt" comes before "b.bin" and "link-to-folder" before "Sub".
    void listsFilesAndFoldersSortedWithoutRegardToCase() {
        const ListingResult files = m_source.listFolder(m_dir->path(), EntryKind::Files);
        QVERIFY(!files.failure);
        // Hidden files are in; the pipe and the dangling link cannot be opened as files.
        QCOMPARE(files.names.join(QLatin1Char('|')),
                 QStringLiteral(".hidden|A.txt|b.bin|c.nes|link-to-file"));
        const ListingResult folders = m_source.listFolder(m_dir->path(), EntryKind::Folders);
        QVERIFY(!folders.failure);
        QCOMPARE(folders.names.join(QLatin1Char('|')),
                 QStringLiteral(".config|alpha|link-to-folder|Sub"));
    }

    // A folder that does not exist fails with FileNotFound; a path that names a file fails with
    // PathNotFound.
    void unreadableFolderFails_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("number");
        QTest::newRow("missing") << "missing" << int(FailureNumber::FileNotFound);
        QTest::newRow("a-file") << "b.bin" << int(FailureNumber::PathNotFound);
    }
    void unreadableFolderFails() {
        QFETCH(QString, folder);
        QFETCH(int, number);
        const ListingResult listing = m_source.listFolder(at(folder), EntryKind::Files);
        QVERIFY(listing.failure);
        // failure is tested before it is dereferenced for its number.
        QCOMPARE(listing.failure->number, number);
    }

    // Uses the machine's own mount table. Each volume's entry and designation equal its root, "/"
    // is present and comes first, and pseudo file systems are absent.
    void volumesLeaveOutPseudoFileSystems() {
        const QList<Volume> volumes = m_source.volumes();
        QStringList roots;
        for (const Volume& volume : volumes) {
            roots << volume.root;
            QCOMPARE(volume.entry, volume.root);
            QCOMPARE(volume.designation, volume.root);
        }
        QVERIFY2(roots.contains(QStringLiteral("/")), qPrintable(roots.join(' ')));
        for (const char* pseudo : {"/proc", "/sys", "/dev/pts", "/sys/fs/cgroup"}) {
            QVERIFY2(!roots.contains(QString::fromLatin1(pseudo)), pseudo);
        }
        QCOMPARE(volumes.first().root, QStringLiteral("/"));
        // Opening the first volume gives "/" as its folder. Opening a volume whose root does not
        // exist fails with DeviceUnavailable.
        QCOMPARE(m_source.openVolume(volumes.first()).folder, QStringLiteral("/"));
        const QString missing = QStringLiteral("/no/such/volume");
        const FolderResult gone =
            m_source.openVolume(Volume{missing, missing, missing, {}, {}, false});
        QVERIFY(gone.failure);
        QCOMPARE(gone.failure->number, FailureNumber::DeviceUnavailable);
    }

    // A mount table of the test's own: "@" stands for the test's folder, in which "usb", "my
    // disk", "proc" and the Shift-JIS "\x83\x5E" are folders, and nothing else exists. Each
    // volume is described as "root type device" plus " network" for a network mount.
    void mountTableListsTheVolumesAPersonCanBrowse_data() {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QByteArray>("volumes");
        // The table has no line for "/", yet "/" is still offered first, with no type and no
        // device.
        QTest::newRow("no-root-entry-as-in-a-chroot") << QByteArray("/dev/sdb1 @/usb vfat rw 0 0\n")
                                                      << QByteArray("/ | @/usb vfat /dev/sdb1");
        // A null array means no table file is written, and only "/" is offered.
        QTest::newRow("no-table-at-all") << QByteArray() << QByteArray("/");
        // "/" keeps its type and device from the table and comes first even though it is listed
        // second.
        QTest::newRow("root-listed-keeps-its-details")
            << QByteArray("/dev/sdb1 @/usb vfat rw 0 0\n/dev/vda / ext4 rw 0 0\n")
            << QByteArray("/ ext4 /dev/vda | @/usb vfat /dev/sdb1");
        // Their mount points do not exist here, as an unreachable server's would not answer:
        // they are offered as the table says, without being looked at.
        QTest::newRow("network-mounts-taken-from-the-table")
            << QByteArray("srv:/export @/nfs nfs4 rw 0 0\n//host/share @/smb cifs rw 0 0\n"
                          "me@host:/x @/ssh fuse.sshfs rw 0 0\n//host/other @/smb3 smb3 rw 0 0\n"
                          "tag @/vm 9p rw 0 0\n")
            << QByteArray(
                   "/ | @/nfs nfs4 srv:/export network | @/smb cifs //host/share network | "
                   "@/smb3 smb3 //host/other network | @/ssh fuse.sshfs me@host:/x network | "
                   "@/vm 9p tag network");
        // A local mount point that is missing, or that is a file, is dropped.
        QTest::newRow("local-mount-point-that-is-no-folder-left-out")
            << QByteArray("/dev/sdc1 @/missing ext4 rw 0 0\n/dev/sdc2 @/b.bin ext4 rw 0 0\n")
            << QByteArray("/");
        // The types proc and sysfs are dropped even where the mount point exists, as "usb" does.
        QTest::newRow("pseudo-file-systems-left-out")
            << QByteArray("proc @/proc proc rw 0 0\nsysfs @/usb sysfs rw 0 0\n") << QByteArray("/");
        // Both lines are dropped for their paths, even though their type, tmpfs, is not a pseudo
        // type.
        QTest::newRow("kernel-folders-left-out")
            << QByteArray("tmpfs /dev/shm tmpfs rw 0 0\ntmpfs /sys/fs/cgroup tmpfs rw 0 0\n")
            << QByteArray("/");
        // The escape "\040" in the table becomes a space, and the non-ASCII name is kept as the
        // same bytes.
        QTest::newRow("escaped-and-foreign-names")
            << QByteArray("/dev/sdd1 @/my\\040disk ext4 rw 0 0\n/dev/sde1 @/\x83\x5E ext4 rw 0 0\n")
            << QByteArray("/ | @/my disk ext4 /dev/sdd1 | @/\x83\x5E ext4 /dev/sde1");
        // When two lines share a mount point, the later one replaces the earlier one.
        QTest::newRow("the-mount-on-top-wins")
            << QByteArray("/dev/sdb1 @/usb vfat rw 0 0\nsrv:/e @/usb nfs rw 0 0\n")
            << QByteArray("/ | @/usb nfs srv:/e network");
    }
    void mountTableListsTheVolumesAPersonCanBrowse() {
        QFETCH(QByteArray, table);
        QFETCH(QByteArray, volumes);
        // The folder path is taken as bytes, so that mkdir receives the raw names, including the
        // non-ASCII one.
        const QByteArray folder = m_dir->path().toLatin1();
        for (const QByteArray& name : {QByteArray("usb"), QByteArray("my disk"), QByteArray("proc"),
                                       QByteArray("\x83\x5E")}) {
            QCOMPARE(::mkdir((folder + '/' + name).constData(), 0700), 0);
        }
        const QByteArray tablePath = folder + "/mounts";
        // isNull separates the "no-table-at-all" row from an empty table: in that row the file is
        // never written.
        if (!table.isNull()) {
            writeFile(tablePath, table.replace('@', folder));
        }
        QByteArrayList described;
        // This source reads its mount table from the given path rather than the default one.
        for (const Volume& volume : PosixFileSystemSource(tablePath).volumes()) {
            QCOMPARE(volume.entry, volume.root);
            QCOMPARE(volume.designation, volume.root);
            // Each volume becomes "root type device", with " network" added for a network mount.
            // trimmed removes the blanks left by an empty type and device, so the root volume
            // reads just "/".
            described << (PathToBytes(volume.root) + ' ' + volume.fileSystemType + ' ' +
                          PathToBytes(volume.device) + (volume.network ? " network" : ""))
                             .trimmed();
        }
        QCOMPARE(described.join(" | "), volumes.replace('@', folder));
    }

    // The dialog opens on the current folder, browses into "Sub" and returns a full path, yet the
    // process's current folder never changes.
    void browsingNeverChangesTheCurrentFolder() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const QString start = QDir::currentPath();
        {
            mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
            frmBrowse dialog(m_source);
            auto* folders = dialog.findChild<FolderList*>(QStringLiteral("DirList"));
            auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
            QVERIFY(folders && files);
            QCOMPARE(files->path(), start);
            QCOMPARE(rowsOf(*files), QStringLiteral(".hidden|A.txt|b.bin|c.nes|link-to-file"));
            folders->setCurrentIndex(rowWithText(*folders, QStringLiteral("Sub")));
            QTest::keyClick(folders, Qt::Key_Return);
            QCOMPARE(files->path(), start + QStringLiteral("/Sub"));
            QCOMPARE(rowsOf(*files), QStringLiteral("inner.bin"));
            // Selects the first file directly, without a click; click() then runs OK on a dialog
            // that was never shown.
            files->setCurrentIndex(files->model()->index(0, 0));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            QCOMPARE(mdlBrowse::BrowsePath, start + QStringLiteral("/Sub/inner.bin"));
            QCOMPARE(QDir::currentPath(), start);
        }
        // The old current folder is restored so that later tests and cleanup are not affected.
        QVERIFY(QDir::setCurrent(before));
    }
};

} // namespace tamrack::testing

// QTEST_MAIN, because a dialog is built here.
QTEST_MAIN(tamrack::testing::PosixFileSystemSourceTest)
#include "posix_file_system_source_test.moc"
