/*
 * Builds the main window, fills its controls from the settings file at start and writes them back
 * once when it closes. Each Search click hands the window to a SearchCommand, which reads and
 * changes it only through the SearchView overrides here. Those overrides switch between the busy
 * and idle states and let pending events run during a scan. The public Searching flag is shared
 * with that command: Stop and a close set it to 0, and the running scan sees this at its next
 * yield. Enter is routed by hand to the focused button or to the single default button that
 * setDefaultButton keeps.
 */
#include "frm.h"

#include "accessible_names.h"
#include "browse_dialog/browse_command.h"
#include "file_drop.h"
#include "found_list_model.h"
#include "found_list_view.h"
#include "high_bits_check_box.h"
#include "list_copy.h"
#include "list_menu.h"
#include "search_command.h"
#include "settings/settings_file.h"
#include "settings/settings_place.h"
#include "shared/failure.h"
#include "shared/ui/access_keys.h"
#include "shared/ui/message_box.h"
#include "shared/ui/text_box.h"
#include "shared/ui/window_look.h"
#include "show_hit_bytes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

namespace tamrack {

namespace {

// Maps the tristate box to a bit choice: unchecked compares low bits, checked compares high bits,
// and the grayed state compares whole bytes.
BitChoice bitChoiceOf(Qt::CheckState state) {
    switch (state) {
    case Qt::Unchecked:
        return BitChoice::Low;
    case Qt::Checked:
        return BitChoice::High;
    default:
        return BitChoice::Whole;
    }
}

// The number saved is the BitChoice value itself, and LoadConfig turns it back through
// checkStateOf.
std::int32_t checkNumberOf(Qt::CheckState state) {
    return static_cast<std::int32_t>(bitChoiceOf(state));
}

// The inverse used on loading: 1 gives checked, 2 gives grayed, and any other number, 0 or an
// unknown one, gives unchecked.
Qt::CheckState checkStateOf(std::int32_t number) {
    return number == 1 ? Qt::Checked : number == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
}

} // namespace

// An empty folder, which is the default, means the executable's own folder. The controls must
// exist before Form_Load, since loading writes straight into them.
frm::frm(const QString& programFolder)
    : m_programFolder(programFolder.isEmpty() ? ProgramFolder() : programFolder) {
    setObjectName(QStringLiteral("frm"));
    buildControls();
    Form_Load();
}

frm::~frm() = default;

void frm::buildControls() {
    setWindowTitle(QStringLiteral("Tamrack"));
    setWindowIcon(QIcon(QStringLiteral(":/tamrack/tamrack.xpm")));
    // A fixed window with a minimise button and a close box, but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(FromTwips(0, 0, 4680, 3735).size());
    setFont(WindowFont());

    const auto place = [this](QWidget* control, const char* name, QRect where) {
        control->setObjectName(QString::fromLatin1(name));
        control->setGeometry(where);
    };
    lblPrompt = new QLabel(QStringLiteral("Enter data lengths in hex:"), this);
    place(lblPrompt, "lblPrompt", FromTwips(120, 0, 1935, 255));
    highbyte = new HighBitsCheckBox(QStringLiteral("Use &High Bits"), this);
    highbyte->setTristate(true);
    place(highbyte, "highbyte", FromTwips(2760, 0, 1935, 255));
    txtSearch = new QLineEdit(this);
    place(txtSearch, "txtSearch", FromTwips(120, 240, 4455, 285));
    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    place(cmdSearch, "cmdSearch", FromTwips(120, 600, 1030, 375));
    cmdStop = new QPushButton(QStringLiteral("Sto&p"), this);
    place(cmdStop, "cmdStop", FromTwips(1255, 600, 1030, 375));
    cmdClear = new QPushButton(QStringLiteral("&Clear List"), this);
    place(cmdClear, "cmdClear", FromTwips(2400, 600, 1030, 375));
    cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    place(cmdExit, "cmdExit", FromTwips(3535, 600, 1030, 375));
    txtPath = new QLineEdit(this);
    place(txtPath, "txtPath", FromTwips(120, 1080, 3495, 285));
    cmdBrowse = new QPushButton(QStringLiteral("&Browse..."), this);
    place(cmdBrowse, "cmdBrowse", FromTwips(3720, 1060, 855, 335));
    lstFound = new FoundListView(this);
    place(lstFound, "lstFound", FromTwips(120, 1440, 4455, 2205));

    m_found = new FoundListModel(this);
    lstFound->setModel(m_found);
    lstFound->setUniformItemSizes(true);
    lstFound->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFound->setEditTriggers(QAbstractItemView::NoEditTriggers);

    lblPrompt->setFocusPolicy(Qt::NoFocus);
    txtSearch->setCursor(Qt::IBeamCursor);
    txtPath->setCursor(Qt::IBeamCursor);
    MakeOneLineBox(*txtSearch);
    MakeOneLineBox(*txtPath);
    // Stop starts disabled and Search starts as the default, the idle state that enterIdleState
    // restores after each scan.
    cmdStop->setEnabled(false);
    setDefaultButton(cmdSearch);

    // Tab order follows the designed tab positions; the label takes no focus.
    QWidget* const tabOrder[] = {txtSearch, lstFound, highbyte, cmdSearch, cmdStop,
                                 txtPath,   cmdClear, cmdExit,  cmdBrowse};
    // Each pair links one control to the next, so Tab walks the array from txtSearch to cmdBrowse.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    txtSearch->setFocus();

    connect(cmdSearch, &QPushButton::clicked, this, &frm::cmdSearch_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frm::cmdStop_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frm::cmdClear_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frm::cmdExit_Click);
    connect(cmdBrowse, &QPushButton::clicked, this, &frm::cmdBrowse_Click);

    // What users expect of a desktop tool beyond its commands. The list's actions come in the
    // order its menu offers them, and the menu after them.
    InstallListCopy(*lstFound);
    InstallShowHitBytes(*lstFound);
    InstallListMenu(*lstFound);
    InstallFileDrop(*this, *txtPath);
    NameMainWindowControls(*this);
    MakeAccessKeysImmediate(*this);
}

void frm::Form_Load() {
    LoadConfig();
}

void frm::Form_QueryUnload() {
    SaveConfig();
}

void frm::LoadConfig() {
    // Only a file that was read and parsed in full sets the controls. ReadSettingsFile gives
    // nothing for an empty name, an unreadable or oversized file, or content that does not parse.
    if (const auto settings = ReadSettingsFile(SettingsFileName(m_programFolder))) {
        txtPath->setText(settings->path);
        txtSearch->setText(settings->search);
        highbyte->setCheckState(checkStateOf(settings->checkState));
        return;
    }
    // A missing or damaged file: defaults, without a word; the check box keeps its state.
    txtPath->setText(DefaultSearchPath(m_programFolder));
    txtSearch->clear();
}

void frm::SaveConfig() {
    const QString fileName = SettingsFileName(m_programFolder);
    const WindowSettings settings{txtPath->text(), txtSearch->text(),
                                  checkNumberOf(highbyte->checkState())};
    // Readies the file's folder first; only the write's failure is checked and reported.
    PrepareSettingsFolder(fileName);
    if (const auto failure = WriteSettingsFile(fileName, settings)) {
        // The close goes on regardless; the user learns that the values were not kept.
        ShowMessage(this, QStringLiteral("The settings could not be saved to ") + fileName +
                              QStringLiteral("\r") +
                              QString::fromStdString(ErrorReportText(*failure)));
    }
}

// Keeps a single default button: the previous one loses the flag before the new one gets it. The
// button passed in must not be null.
void frm::setDefaultButton(QPushButton* button) {
    if (m_defaultButton != nullptr) {
        m_defaultButton->setDefault(false);
    }
    m_defaultButton = button;
    m_defaultButton->setDefault(true);
}

// Stop becomes the default so that Enter stops the scan. The check box is locked because the bit
// choice is read once, as the scan starts.
void frm::enterBusyState() {
    setDefaultButton(cmdStop);
    cmdSearch->setEnabled(false);
    cmdStop->setEnabled(true);
    setCursor(Qt::BusyCursor);
    highbyte->setEnabled(false);
}

void frm::enterIdleState() {
    unsetCursor();
    cmdSearch->setEnabled(true);
    setDefaultButton(cmdSearch);
    cmdStop->setEnabled(false);
    highbyte->setEnabled(true);
}

void frm::cmdSearch_Click() {
    // Makes a fresh command for each click, sharing Searching as its stop flag. run returns only
    // when the search has ended, and events such as Stop run nested inside it through runEvents.
    SearchCommand(*this, *m_found, Searching).run();
}

QString frm::searchText() const {
    return txtSearch->text();
}

void frm::setSearchText(const QString& text) {
    txtSearch->setText(text);
}

QString frm::fileName() const {
    return txtPath->text();
}

BitChoice frm::bitChoice() const {
    return bitChoiceOf(highbyte->checkState());
}

void frm::tell(const QString& message) {
    ShowMessage(this, message);
}

bool frm::ask(const QString& question) {
    return AskYesNo(this, question);
}

void frm::runEvents() {
    // Runs every pending event in place; a Stop click's handler runs inside this call and clears
    // Searching, which the scan then sees.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void frm::cmdStop_Click() {
    // Only clears the flag; the scan notices it at its next yield, and SearchCommand then restores
    // the idle state.
    Searching = 0;
}

void frm::cmdClear_Click() {
    m_found->clear();
}

void frm::cmdBrowse_Click() {
    // Passes txtPath and the current dialog runner, which is modal by default or whatever
    // setBrowseDialogRunner set.
    RunBrowseCommand(*txtPath, m_runBrowseDialog);
}

void frm::cmdExit_Click() {
    close();
}

void frm::keyPressEvent(QKeyEvent* event) {
    // Every key except Return and Enter gets the base handling.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A focused push button takes Enter itself; anywhere else Enter presses the default button.
    auto* focused = qobject_cast<QPushButton*>(focusWidget());
    QPushButton* target = focused != nullptr ? focused : m_defaultButton;
    // A disabled target, such as a focused Search during a scan, is skipped. The key is accepted
    // either way, so it goes no further.
    if (target != nullptr && target->isEnabled()) {
        target->click();
    }
    event->accept();
}

void frm::closeEvent(QCloseEvent* event) {
    // A second close is accepted at once, so only the first close writes the settings.
    if (m_closing) {
        event->accept();
        return;
    }
    // The settings are saved first, with the values the controls show at this moment.
    Form_QueryUnload();
    m_closing = true;
    // A scan running underneath this close ends at its next yield; its window stays alive
    // (hidden) until the scan has returned, so nothing touches a destroyed control.
    Searching = 0;
    event->accept();
}

} // namespace tamrack
