#include "browse_dialog/frm_browse.h"

#include "browse_dialog/drive_combo.h"
#include "browse_dialog/drive_designation.h"
#include "browse_dialog/file_list.h"
#include "browse_dialog/file_system_source.h"
#include "browse_dialog/folder_list.h"
#include "browse_dialog/mdl_browse.h"
#include "shared/add_backslash.h"
#include "shared/ui/access_keys.h"
#include "shared/ui/message_box.h"
#include "shared/ui/text_box.h"
#include "shared/ui/window_look.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace tamrack {

namespace {

constexpr int EnterKey = 13;

const QString OkFontFamily = QStringLiteral("MS Sans Serif");

// OK's caption asks for a font that few systems have; whatever stands in for it must stay bold,
// so the stand-in is named rather than left to the fallback, which could pick anything.
void substituteOkFont() {
    if (QFontDatabase::hasFamily(OkFontFamily) || !QFont::substitutes(OkFontFamily).isEmpty()) {
        return;
    }
    QFont::insertSubstitutions(OkFontFamily, {QStringLiteral("Liberation Sans"),
                                              QStringLiteral("DejaVu Sans Condensed"),
                                              QStringLiteral("DejaVu Sans")});
}

} // namespace

frmBrowse::frmBrowse(FileSystemSource& source, QWidget* parent)
    : QDialog(parent), m_source(source) {
    buildControls(source);
    connectHandlers();
    Form_Load();
}

frmBrowse::~frmBrowse() = default;

void frmBrowse::buildControls(FileSystemSource& source) {
    setObjectName(QStringLiteral("frmBrowse"));
    setWindowTitle(QStringLiteral("Browse..."));
    // A fixed dialog frame with a close box and neither minimise nor maximise. Being a dialog it
    // stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FromTwips(0, 0, 4680, 3735).size());
    setFont(WindowFont());

    const auto place = [](QWidget* control, const QString& name, QRect where) {
        control->setObjectName(name);
        control->setGeometry(where);
    };
    // Created in tab order, which is also the focus chain.
    m_driveBox = new DriveCombo(this);
    place(m_driveBox, QStringLiteral("DriveBox"), FromTwips(120, 120, 1215, 315));
    m_dirList = new FolderList(source, this);
    place(m_dirList, QStringLiteral("DirList"), FromTwips(120, 480, 2175, 2565));
    m_fileList = new FileList(source, this);
    place(m_fileList, QStringLiteral("FileList"), FromTwips(2400, 480, 2175, 2625));
    m_txtFileType = new QLineEdit(QStringLiteral("*.*"), this);
    place(m_txtFileType, QStringLiteral("txtFileType"), FromTwips(1440, 120, 855, 285));
    m_cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    place(m_cmdOK, QStringLiteral("cmdOK"), FromTwips(3120, 3240, 1455, 375));
    m_cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    place(m_cmdCancel, QStringLiteral("cmdCancel"), FromTwips(120, 3240, 1575, 375));
    m_txtFileName = new QLineEdit(this);
    place(m_txtFileName, QStringLiteral("txtFileName"), FromTwips(2400, 120, 2175, 285));

    MakeOneLineBox(*m_txtFileType);
    MakeOneLineBox(*m_txtFileName);
    // Alt+C then Enter must cancel: Enter alone presses OK.
    MakeAccessKeysImmediate(*this);

    substituteOkFont();
    QFont okFont(OkFontFamily);
    okFont.setPointSizeF(8.25);
    okFont.setBold(true);
    m_cmdOK->setFont(okFont);
    m_cmdOK->setDefault(true);

    // The names a screen reader speaks: the lists and boxes have no caption of their own.
    m_driveBox->setAccessibleName(QStringLiteral("Drive"));
    m_driveBox->view()->setAccessibleName(QStringLiteral("Drives"));
    m_dirList->setAccessibleName(QStringLiteral("Folders"));
    m_fileList->setAccessibleName(QStringLiteral("Files"));
    m_txtFileType->setAccessibleName(QStringLiteral("File pattern"));
    m_txtFileName->setAccessibleName(QStringLiteral("File name"));
    m_cmdOK->setAccessibleName(QStringLiteral("OK"));
    m_cmdCancel->setAccessibleName(QStringLiteral("Cancel"));

    QWidget::setTabOrder(m_driveBox, m_dirList);
    QWidget::setTabOrder(m_dirList, m_fileList);
    QWidget::setTabOrder(m_fileList, m_txtFileType);
    QWidget::setTabOrder(m_txtFileType, m_cmdOK);
    QWidget::setTabOrder(m_cmdOK, m_cmdCancel);
    QWidget::setTabOrder(m_cmdCancel, m_txtFileName);
    m_driveBox->setFocus();

    // The design values: everything starts on the process's current drive and folder.
    // The table of volumes is read once here, and again only when the user changes the drive.
    const QList<Volume> volumes = source.volumes();
    const QString current = source.currentFolder();
    m_driveBox->fill(volumes, VolumeRootOf(volumes, current));
    m_dirList->setVolumes(volumes);
    openStartFolder(volumes, current);
    m_fileList->setPattern(QStringLiteral("*.*"));
    m_fileList->setPath(m_dirList->path());
}

void frmBrowse::openStartFolder(const QList<Volume>& volumes, const QString& current) {
    if (!m_dirList->setPath(current)) {
        return;
    }
    // The current folder is gone (deleted, or its volume unmounted) or cannot be read: the root
    // of its volume is the nearest place the user can go on from. When that fails too, the lists
    // stay empty until a drive is chosen.
    const QString root = VolumeRootOf(volumes, current);
    for (const Volume& volume : volumes) {
        if (volume.root == root) {
            m_dirList->setPath(volume.designation);
            return;
        }
    }
    m_dirList->setPath(root);
}

void frmBrowse::connectHandlers() {
    connect(m_driveBox, &DriveCombo::driveChanged, this, &frmBrowse::DriveBox_Change);
    connect(m_driveBox, &DriveCombo::driveChosenAgain, this, &frmBrowse::driveChosenAgain);
    connect(m_dirList, &FolderList::folderChanged, this, &frmBrowse::DirList_Change);
    connect(m_dirList, &FolderList::characterTyped, this, &frmBrowse::dirList_KeyPress);
    connect(m_fileList, &FileList::fileClicked, this, &frmBrowse::FileList_Click);
    connect(m_fileList, &FileList::fileDoubleClicked, this, &frmBrowse::FileList_DblClick);
    connect(m_txtFileType, &QLineEdit::textChanged, this, &frmBrowse::txtFileType_Change);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmBrowse::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmBrowse::cmdCancel_Click);
}

void frmBrowse::Form_Load() {
    mdlBrowse::BrowseCancelled = mdlBrowse::TrueValue;
}

void frmBrowse::cmdOK_Click() {
    QString folder = QDir::toNativeSeparators(m_fileList->path());
    AddBackslash(folder);
    const QString name = m_fileList->fileName();
    mdlBrowse::BrowsePath = folder + name;
    mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
    done(QDialog::Accepted);
}

void frmBrowse::cmdCancel_Click() {
    mdlBrowse::BrowseCancelled = mdlBrowse::TrueValue;
    done(QDialog::Rejected);
}

void frmBrowse::DriveBox_Change() {
    // The failure trap: on failure the lists stay where they were and the drive box keeps
    // showing the drive that failed.
    const QString letter = DriveLetterOf(m_driveBox->currentEntry());
    const QString designation = DriveDesignationOf(letter);
    // The table is read again: the drive may have gone since the box was filled, and the list
    // must not open its empty mount point folder in its place.
    QList<Volume> volumes = m_source.volumes();
    const bool mounted = FindVolume(volumes, designation) != nullptr;
    m_dirList->setVolumes(std::move(volumes));
    const std::optional<Failure> failure =
        mounted ? m_dirList->setPath(designation) : MakeFailure(FailureNumber::DeviceUnavailable);
    if (!failure) {
        return;
    }
    QString message;
    if (failure->number == FailureNumber::DeviceUnavailable) {
        message = QStringLiteral("Drive ") + DriveLetterOf(m_driveBox->currentEntry()) +
                  QStringLiteral(": not ready!");
    } else {
        message = QString::fromStdString(failure->text) + QStringLiteral("Code ") +
                  QString::number(failure->number);
    }
    ShowMessage(this, message);
}

void frmBrowse::driveChosenAgain() {
    // Choosing the drive shown opens it only when the lists show none of its folders: nothing
    // could be opened at the start, or the last change to this drive failed. Otherwise it is no
    // change, and the folder shown stays.
    const QString designation = DriveDesignationOf(DriveLetterOf(m_driveBox->currentEntry()));
    const QString open = m_dirList->path();
    const Volume* volume = FindVolume(m_dirList->volumes(), designation);
    if (open.isEmpty() || volume == nullptr ||
        VolumeRootOf(m_dirList->volumes(), open) != volume->root) {
        DriveBox_Change();
    }
}

void frmBrowse::DirList_Change() {
    m_fileList->setPath(m_dirList->path());
}

void frmBrowse::dirList_KeyPress(int keyAscii) {
    if (keyAscii != EnterKey) {
        return;
    }
    // No trap here: a highlighted folder that has gone away is simply not opened.
    m_dirList->setPath(m_dirList->list(m_dirList->listIndex()));
}

void frmBrowse::FileList_Click() {
    m_txtFileName->setText(m_fileList->list(m_fileList->listIndex()));
}

void frmBrowse::FileList_DblClick() {
    cmdOK_Click();
}

void frmBrowse::txtFileType_Change() {
    m_fileList->setPattern(m_txtFileType->text());
}

void frmBrowse::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_cmdCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tamrack
