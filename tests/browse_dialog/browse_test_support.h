#pragma once

#include "browse_dialog/drive_combo.h"
#include "browse_dialog/file_list.h"
#include "browse_dialog/folder_list.h"
#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "fake_file_system_source.h"
#include "tests/support/modal_answerer.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace tamrack::testing {

// The folder tree most dialog tests browse: the process's current folder is /home/ann.
inline std::unique_ptr<FakeFileSystemSource> makeHomeTree() {
    auto source = std::make_unique<FakeFileSystemSource>(
        QStringList{"/top.nes", "/home/ann/Notes.TXT", "/home/ann/readme", "/home/ann/game.nes",
                    "/home/ann/.hidden", "/home/ann/roms/data.bin", "/home/bob/",
                    "/mnt/usb/photo.jpg"},
        QStringLiteral("/home/ann"));
    source->addVolume(QStringLiteral("/"));
    source->addVolume(QStringLiteral("/mnt/gone"), MakeFailure(FailureNumber::DeviceUnavailable));
    source->addVolume(QStringLiteral("/mnt/odd"), MakeFailure(FailureNumber::DeviceIoError));
    source->addVolume(QStringLiteral("/mnt/usb"));
    return source;
}

// The texts of a list's rows, joined by "|", so one comparison shows the whole list.
inline QString rowsOf(const QAbstractItemView& view) {
    QStringList texts;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        texts << view.model()->index(row, 0).data().toString();
    }
    return texts.join(QLatin1Char('|'));
}

inline QModelIndex rowWithText(const QAbstractItemView& view, const QString& text) {
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        if (index.data().toString() == text) {
            return index;
        }
    }
    return {};
}

inline void clickRow(QAbstractItemView& view, const QModelIndex& index) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
}

inline void doubleClickRow(QAbstractItemView& view, const QModelIndex& index) {
    // The view opens on a double-click only over the row that the first press went to.
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

// A browse dialog over the fake folder tree for each test function: prepare() in init(),
// finish() in cleanup(). The dialog's messages are answered and kept for messages(); a test that
// never reads them fails at finish() when any came, so a test that expects none asserts it.
class BrowseDialogFixture {
protected:
    void prepare() {
        m_source = makeHomeTree();
        mdlBrowse::BrowsePath = QStringLiteral("earlier");
        mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
        m_boxes = std::make_unique<ModalAnswerer>();
        m_messagesRead = false;
    }
    void finish() {
        m_dialog.reset();
        const QStringList unread = m_messagesRead ? QStringList() : m_boxes->texts();
        m_boxes.reset();
        QVERIFY2(unread.isEmpty(), qPrintable(QStringLiteral("messages no one expected: ") +
                                              unread.join(QStringLiteral(" | "))));
    }
    void showDialog(FileSystemSource& source) {
        m_dialog = std::make_unique<frmBrowse>(source);
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }

    // The texts of the message boxes the dialog showed so far.
    QStringList messages() {
        m_messagesRead = true;
        return m_boxes->texts();
    }

    template <typename T> T* control(const char* name) {
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    DriveCombo* driveBox() { return control<DriveCombo>("DriveBox"); }
    FolderList* dirList() { return control<FolderList>("DirList"); }
    FileList* fileList() { return control<FileList>("FileList"); }
    QLineEdit* txtFileType() { return control<QLineEdit>("txtFileType"); }
    QLineEdit* txtFileName() { return control<QLineEdit>("txtFileName"); }
    QPushButton* cmdOK() { return control<QPushButton>("cmdOK"); }
    QPushButton* cmdCancel() { return control<QPushButton>("cmdCancel"); }

    // Picks a drive as a person does from the drive box's drop-down.
    void pickDrive(const QString& entry) {
        const int target = driveBox()->findText(entry);
        QVERIFY2(target >= 0, qPrintable(entry));
        driveBox()->setCurrentIndex(target);
    }

    std::unique_ptr<FakeFileSystemSource> m_source;
    std::unique_ptr<frmBrowse> m_dialog;

private:
    std::unique_ptr<ModalAnswerer> m_boxes;
    bool m_messagesRead = false;
};

} // namespace tamrack::testing
