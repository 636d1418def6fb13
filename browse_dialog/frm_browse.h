#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tamrack {

class DriveCombo;
class FileList;
class FileSystemSource;
class FolderList;
struct Volume;

// The modal dialog in which the user picks the file to search, from a drive box, a folder list
// and a file list that follow one another. Its result goes to mdlBrowse. Create one for each
// showing and destroy it after: it keeps nothing between two showings, so every showing starts
// on the process's current drive and folder (at the root of its volume when that folder is
// gone) with the pattern "*.*". It never changes the process's current folder. `source` must
// outlive the dialog.
class frmBrowse : public QDialog {
    Q_OBJECT
public:
    explicit frmBrowse(FileSystemSource& source, QWidget* parent = nullptr);
    ~frmBrowse() override;

    // The handlers, one per event.
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();
    void DriveBox_Change();
    void DirList_Change();
    void dirList_KeyPress(int keyAscii);
    void FileList_Click();
    void FileList_DblClick();
    void txtFileType_Change();

protected:
    // Escape presses Cancel, which then runs its handler; the close box only closes.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls(FileSystemSource& source);
    void connectHandlers();
    void openStartFolder(const QList<Volume>& volumes, const QString& current);
    void driveChosenAgain();

    FileSystemSource& m_source;
    DriveCombo* m_driveBox = nullptr;
    FolderList* m_dirList = nullptr;
    FileList* m_fileList = nullptr;
    QLineEdit* m_txtFileType = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QLineEdit* m_txtFileName = nullptr;
};

} // namespace tamrack
