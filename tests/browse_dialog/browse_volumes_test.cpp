// The browse dialog and the volumes: when it reads the table of volumes, and a drive that goes
// away while it is shown.

#include "browse_dialog/browse_message.h"
#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_test_support.h"

namespace tamrack::testing {

class BrowseVolumesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeFileSystemSource> m_source;
    std::unique_ptr<frmBrowse> m_dialog;
    QStringList m_messages;

    template <typename T> T* control(const char* name) {
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    DriveCombo* driveBox() { return control<DriveCombo>("DriveBox"); }
    FolderList* dirList() { return control<FolderList>("DirList"); }
    FileList* fileList() { return control<FileList>("FileList"); }

    void show(FileSystemSource& source) {
        m_dialog = std::make_unique<frmBrowse>(source);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    void pickDrive(const QString& entry) {
        const int target = driveBox()->findText(entry);
        QVERIFY2(target >= 0, qPrintable(entry));
        driveBox()->setCurrentIndex(target);
    }

private slots:
    void init() {
        m_source = makeHomeTree();
        mdlBrowse::BrowsePath = QStringLiteral("earlier");
        mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
        m_messages.clear();
        SetBrowseMessageAnswerer([this](const QString& text) { m_messages << text; });
    }

    void cleanup() {
        m_dialog.reset();
        SetBrowseMessageAnswerer({});
    }

    void theVolumesAreReadOncePerShowingAndOncePerDriveChange() {
        show(*m_source);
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
        QCOMPARE(m_messages, QStringList{"Drive /mnt/gone: not ready!"});
    }

    // Its empty mount point folder is not opened in its place.
    void aDriveUnmountedSinceTheShowingIsNotReady() {
        show(*m_source);
        m_source->removeVolume(QStringLiteral("/mnt/usb"));
        pickDrive(QStringLiteral("/mnt/usb"));
        QCOMPARE(m_messages, QStringList{"Drive /mnt/usb: not ready!"});
        QCOMPARE(fileList()->path(), QStringLiteral("/home/ann"));
    }
};

} // namespace tamrack::testing

QTEST_MAIN(tamrack::testing::BrowseVolumesTest)
#include "browse_volumes_test.moc"
