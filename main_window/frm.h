#pragma once

#include "browse_dialog/browse_command.h"
#include "search_view.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <utility>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace tamrack {

class FoundListModel;
class HighBitsCheckBox;

// The main window: the search text, the file path, the bit choice and the list of hits. Its
// Search command (SearchCommand) joins them with the engine through the SearchView that the
// window implements over its controls.
class frm : public QWidget, private SearchView {
    Q_OBJECT

public:
    // `programFolder` is where the settings file lives: the executable's folder, or a folder a
    // test chooses.
    explicit frm(const QString& programFolder = QString());
    ~frm() override;

    // The stop flag: 1 while a search runs, 0 to stop it. Read by the scan's yield only.
    std::int16_t Searching = 0;

    // Handlers, public so that scripts and tests can drive them as the buttons do.
    void cmdSearch_Click();
    void cmdStop_Click();
    void cmdClear_Click();
    void cmdBrowse_Click();
    void cmdExit_Click();

    // How Browse shows its dialog: modally, unless a test plays the user on it instead.
    void setBrowseDialogRunner(BrowseDialogRunner run) { m_runBrowseDialog = std::move(run); }

    FoundListModel& foundList() { return *m_found; }
    // True from the moment the window has accepted a close.
    bool isClosing() const override { return m_closing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void Form_QueryUnload();
    void LoadConfig();
    void SaveConfig();
    // SearchView, over the controls.
    QString searchText() const override;
    void setSearchText(const QString& text) override;
    QString fileName() const override;
    BitChoice bitChoice() const override;
    void tell(const QString& message) override;
    bool ask(const QString& question) override;
    void enterBusyState() override;
    void enterIdleState() override;
    void runEvents() override;
    void setDefaultButton(QPushButton* button);

    QString m_programFolder;
    BrowseDialogRunner m_runBrowseDialog = ShowBrowseDialogModally;
    bool m_closing = false;
    FoundListModel* m_found = nullptr;
    QPushButton* m_defaultButton = nullptr;

    QLabel* lblPrompt = nullptr;
    HighBitsCheckBox* highbyte = nullptr;
    QLineEdit* txtSearch = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdExit = nullptr;
    QLineEdit* txtPath = nullptr;
    QPushButton* cmdBrowse = nullptr;
    QListView* lstFound = nullptr;
};

} // namespace tamrack
