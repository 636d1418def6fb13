// The real file system as the dialog sees it, in a folder made for each test.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/posix_file_system_source.h"
#include "browse_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace tamrack::testing {

class PosixFileSystemSourceTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    PosixFileSystemSource m_source;

    QString at(const QString& name) const { return m_dir->filePath(name); }
    void makeFile(const QString& name) {
        QFile file(at(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Sub/deeper")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("alpha")));
        QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral(".config")));
        for (const char* name : {"b.bin", "A.txt", "c.nes", ".hidden", "Sub/inner.bin"}) {
            makeFile(QString::fromLatin1(name));
        }
        QVERIFY(QFile::link(at(QStringLiteral("c.nes")), at(QStringLiteral("link-to-file"))));
        QVERIFY(QFile::link(at(QStringLiteral("alpha")), at(QStringLiteral("link-to-folder"))));
        QVERIFY(QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("dangling"))));
        QCOMPARE(mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0600), 0);
    }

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
        QCOMPARE(listing.failure->number, number);
    }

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
        QCOMPARE(m_source.openVolume(QStringLiteral("/")).folder, QStringLiteral("/"));
        const FolderResult gone = m_source.openVolume(QStringLiteral("/no/such/volume"));
        QVERIFY(gone.failure);
        QCOMPARE(gone.failure->number, FailureNumber::DeviceUnavailable);
    }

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
            files->setCurrentIndex(files->model()->index(0, 0));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
            QCOMPARE(mdlBrowse::BrowsePath, start + QStringLiteral("/Sub/inner.bin"));
            QCOMPARE(QDir::currentPath(), start);
        }
        QVERIFY(QDir::setCurrent(before));
    }
};

} // namespace tamrack::testing

QTEST_MAIN(tamrack::testing::PosixFileSystemSourceTest)
#include "posix_file_system_source_test.moc"
