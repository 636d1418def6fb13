// Names that are not UTF-8 (old ROM sets carry Shift-JIS names) keep their bytes on the way from
// the file system through the browse dialog, the path box, a drop and the settings file to the
// open. Beside each such file lies one whose name really holds U+FFFD, the character a lossy
// conversion puts in place of each foreign byte, so taking the wrong file shows in the hits.

#include "browse_dialog/file_list.h"
#include "browse_dialog/folder_list.h"
#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/posix_file_system_source.h"
#include "main_window/file_drop.h"
#include "main_window/frm.h"
#include "shared/ui/path_text.h"
#include "tests/support/window_test_support.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <sys/stat.h>

using namespace tamrack;
using namespace tamrack::testing;

namespace {

// "タ.bin" and the folder "ロ" in Shift-JIS, and what a lossy decoding makes of the first.
const QByteArray ShiftJisFile("\x83\x5E.bin");
const QByteArray ShiftJisFolder("\x83\x8D");
const QByteArray ReplacedFile("\xEF\xBF\xBD^.bin");

} // namespace

class ForeignNamesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_dirBytes;

    QByteArray at(const QByteArray& name) const { return m_dirBytes + '/' + name; }

    static QByteArray readAll(const QByteArray& path) {
        QFile file(QString::fromLatin1(path)); // only for names that are ASCII
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_dirBytes = m_dir->path().toLatin1();
        // One hit for "345" at offset 1 in the right file, at offset 0 in the wrong one.
        writeFile(at(ShiftJisFile), QByteArray::fromHex("00132435"));
        writeFile(at(ReplacedFile), QByteArray::fromHex("030405"));
        QCOMPARE(::mkdir(at(ShiftJisFolder).constData(), 0700), 0);
        writeFile(at(ShiftJisFolder + "/in.bin"), QByteArray::fromHex("3435"));
    }

    void cleanup() {
        // QTemporaryDir would remove by names it decodes, which miss the foreign ones.
        std::filesystem::remove_all(m_dirBytes.toStdString());
        m_dir.reset();
    }

    void searchOpensTheFileWhoseBytesThePathBoxHolds() {
        frm window(m_dir->path());
        ModalAnswerer boxes;
        Search(window, PathFromBytes(at(ShiftJisFile)), QStringLiteral("345"));
        QCOMPARE(listLines(window), QStringList({"1-  132435"}));
        QVERIFY(boxes.seen.isEmpty());
    }

    // The whole way: picked in the browse dialog, searched, kept in the settings file over a
    // restart, and searched again.
    void aPickedNameSurvivesTheDialogTheSettingsFileAndARestart() {
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir->path()));
        PosixFileSystemSource source;
        {
            frmBrowse dialog(source);
            auto* folders = dialog.findChild<FolderList*>(QStringLiteral("DirList"));
            auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
            QVERIFY(folders && files);
            // The two names differ on screen, and each stands for its own bytes.
            QStringList bytesOfRows;
            for (int row = 0; row < files->listCount(); ++row) {
                bytesOfRows << QString::fromLatin1(PathToBytes(files->list(row)).toHex());
            }
            QCOMPARE(bytesOfRows, QStringList({QString::fromLatin1(ShiftJisFile.toHex()),
                                               QString::fromLatin1(ReplacedFile.toHex())}));
            // A folder with such a name opens.
            folders->setCurrentIndex(folders->model()->index(folders->listCount() - 1, 0));
            QTest::keyClick(folders, Qt::Key_Return);
            QCOMPARE(PathToBytes(files->path()), at(ShiftJisFolder));
            QCOMPARE(files->listCount(), 1);
            QCOMPARE(files->list(0), QStringLiteral("in.bin"));
            QVERIFY(folders->setPath(m_dir->path()) == std::nullopt);
            files->setCurrentIndex(files->model()->index(0, 0));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        }
        QVERIFY(QDir::setCurrent(before));
        QCOMPARE(PathToBytes(mdlBrowse::BrowsePath), at(ShiftJisFile));

        {
            frm window(m_dir->path());
            ModalAnswerer boxes;
            Search(window, mdlBrowse::BrowsePath, QStringLiteral("345"));
            QCOMPARE(listLines(window), QStringList({"1-  132435"}));
            QVERIFY(boxes.seen.isEmpty());
            window.close();
        }
        QCOMPARE(readAll(at("Tamrack.cfg")), at(ShiftJisFile) + "\r\n345\r\n0\r\n");

        frm restarted(m_dir->path());
        ModalAnswerer boxes;
        auto* path = control<QLineEdit>(restarted, "txtPath");
        QCOMPARE(PathToBytes(path->text()), at(ShiftJisFile));
        QTest::mouseClick(control<QPushButton>(restarted, "cmdSearch"), Qt::LeftButton);
        QCOMPARE(listLines(restarted), QStringList({"1-  132435"}));
        QVERIFY(boxes.seen.isEmpty());
    }

    void aDroppedNameKeepsItsBytes() {
        const QUrl file = QUrl::fromEncoded("file://" + at(ShiftJisFile).toPercentEncoding("/"));
        QCOMPARE(PathToBytes(DroppedFilePath({file})), at(ShiftJisFile));
        // A folder is refused, whatever its name.
        const QUrl folder =
            QUrl::fromEncoded("file://" + at(ShiftJisFolder).toPercentEncoding("/"));
        QCOMPARE(DroppedFilePath({folder}), QString());
    }
};

QTEST_MAIN(ForeignNamesTest)
#include "foreign_names_test.moc"
