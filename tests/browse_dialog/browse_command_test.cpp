// The main window's Browse command: one dialog for each showing, and what reaches the path box.

#include "browse_dialog/browse_command.h"
#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_test_support.h"
#include "tests/support/browse_dialog_player.h"

#include <QApplication>
#include <QTimer>

#include <functional>

namespace tamrack::testing {

class BrowseCommandTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init(), so each test browses a fresh tree.
    std::unique_ptr<FakeFileSystemSource> m_source;
    // Stands in for the main window's path box. init() gives it a known text, so a showing that
    // changes it can be told from one that does not.
    QLineEdit m_txtPath;

    // Runs the Browse command; `act` plays the user on the dialog it shows.
    void browse(const std::function<void(frmBrowse&)>& act) {
        // Set only inside the player. If the command returned without showing a dialog, act never
        // ran and the QVERIFY below fails.
        bool acted = false;
        // Passes the player in place of the program's own runner, which
        // theProgramShowsTheDialogModallyWithoutAnOwner exercises instead.
        RunBrowseCommand(m_txtPath, *m_source, PlayBrowseDialog([&](frmBrowse& dialog) {
                             acted = true;
                             act(dialog);
                         }));
        QVERIFY(acted);
        // A top-level frmBrowse still alive after the command returns means the dialog outlived
        // its showing.
        const auto windows = QApplication::topLevelWidgets();
        QVERIFY2(std::none_of(windows.cbegin(), windows.cend(),
                              [](QWidget* w) { return qobject_cast<frmBrowse*>(w); }),
                 "the dialog is destroyed after each showing");
    }

    // Selects game.nes in the file list, then presses OK. The tests expect /home/ann/game.nes to
    // reach the path box.
    static void chooseGame(frmBrowse& dialog) {
        auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
        clickRow(*files, rowWithText(*files, QStringLiteral("game.nes")));
        dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    }

private slots:
    void init() {
        m_source = makeHomeTree();
        // The mdlBrowse values outlive a showing, so each test starts with them reset. The cancel
        // and second-showing tests then read how a showing changed them.
        mdlBrowse::BrowsePath.clear();
        mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
        m_txtPath.setText(QStringLiteral("typed by hand"));
    }

    // The program's own runner: the dialog is the application's modal window, without an owner,
    // and the command waits in its loop until it is closed.
    void theProgramShowsTheDialogModallyWithoutAnOwner() {
        QString seen;
        // A zero timeout runs this from the event loop that the command waits in, once the dialog
        // is up. RunBrowseCommand below returns only after chooseGame has pressed OK.
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<frmBrowse*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                seen = QStringLiteral("no modal dialog");
                return;
            }
            seen = QStringLiteral("%1 visible=%2 owner=%3 modality=%4")
                       .arg(dialog->objectName())
                       .arg(int(dialog->isVisible()))
                       .arg(int(dialog->parent() != nullptr))
                       .arg(int(dialog->windowModality()));
            chooseGame(*dialog);
        });
        RunBrowseCommand(m_txtPath, *m_source);
        // Expected: the object named frmBrowse, visible, with no parent and application-modal.
        QCOMPARE(seen, QStringLiteral("frmBrowse visible=1 owner=0 modality=%1")
                           .arg(int(Qt::ApplicationModal)));
        QCOMPARE(m_txtPath.text(), QStringLiteral("/home/ann/game.nes"));
    }

    void okPutsTheChosenPathIntoThePathBox() {
        browse(&BrowseCommandTest::chooseGame);
        QCOMPARE(m_txtPath.text(), QStringLiteral("/home/ann/game.nes"));
    }

    // Three ways of cancelling: the Cancel button, Escape on the focused control, and closing the
    // window.
    void cancelledShowingLeavesThePathBox_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel-button") << "button";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close-box") << "close";
    }
    void cancelledShowingLeavesThePathBox() {
        QFETCH(QString, how);
        // A first showing sets BrowsePath. The check at the end then shows that a cancel leaves
        // that value in place rather than clearing it.
        browse(&BrowseCommandTest::chooseGame);
        m_txtPath.setText(QStringLiteral("typed by hand"));
        browse([&](frmBrowse& dialog) {
            auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
            // A file is selected before cancelling, so the cancel has to discard a real choice.
            clickRow(*files, rowWithText(*files, QStringLiteral("readme")));
            if (how == QLatin1String("button")) {
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdCancel")),
                                  Qt::LeftButton);
            } else if (how == QLatin1String("escape")) {
                QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog,
                                Qt::Key_Escape);
            } else {
                dialog.close();
            }
        });
        QCOMPARE(m_txtPath.text(), QStringLiteral("typed by hand"));
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/home/ann/game.nes"));
        // After a cancel the flag reads TrueValue.
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::TrueValue);
    }

    void secondShowingStartsFromTheDesignValues() {
        browse([](frmBrowse& dialog) {
            auto* type = dialog.findChild<QLineEdit*>(QStringLiteral("txtFileType"));
            type->selectAll();
            QTest::keyClicks(type, QStringLiteral("*.txt"));
            auto* folders = dialog.findChild<FolderList*>(QStringLiteral("DirList"));
            doubleClickRow(*folders, rowWithText(*folders, QStringLiteral("roms")));
            auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
            dialog.findChild<QLineEdit*>(QStringLiteral("txtFileName"))->setText("x");
            // Double-clicking roms opens it, so the file list follows the folder list.
            QCOMPARE(files->path(), QStringLiteral("/home/ann/roms"));
            dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        });
        // With "x" typed as the name and no file chosen, OK gives the opened folder with a
        // trailing slash.
        QCOMPARE(m_txtPath.text(), QStringLiteral("/home/ann/roms/"));

        browse([](frmBrowse& dialog) {
            // The first showing ended with OK, yet the flag already reads TrueValue while the
            // second one is open.
            QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::TrueValue);
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("txtFileType"))->text(),
                     QStringLiteral("*.*"));
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("txtFileName"))->text(),
                     QString());
            auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
            QCOMPARE(files->pattern(), QStringLiteral("*.*"));
            QCOMPARE(files->path(), QStringLiteral("/home/ann"));
            // The sort puts .hidden first and Notes.TXT between game.nes and readme, so letter
            // case does not decide the order.
            QCOMPARE(rowsOf(*files), QStringLiteral(".hidden|game.nes|Notes.TXT|readme"));
            QCOMPARE(dialog.findChild<FolderList*>(QStringLiteral("DirList"))->path(),
                     QStringLiteral("/home/ann"));
            // Closing the window counts as cancelling, so the path box keeps the first showing's
            // result.
            dialog.close();
        });
        QCOMPARE(m_txtPath.text(), QStringLiteral("/home/ann/roms/"));
    }
};

} // namespace tamrack::testing

// QTEST_MAIN creates the QApplication that these widgets need and runs each private slot as a
// test.
QTEST_MAIN(tamrack::testing::BrowseCommandTest)
#include "browse_command_test.moc"
