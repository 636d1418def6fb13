// The browse dialog on a fake file system: its controls as laid out, and each handler through
// the events a person causes.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QMessageBox>

namespace tamrack::testing {

// Each test function, and each row of a data-driven one, runs on a freshly shown dialog: QtTest
// calls init before it and cleanup after it. The fixture supplies m_source, m_dialog, the control
// accessors and the row helpers. Rows of a list are compared as one string joined by "|", as
// rowsOf returns them.
class FrmBrowseTest : public QObject, public BrowseDialogFixture {
    Q_OBJECT

private slots:
    // The wait makes sure the dialog is the active window before any test sends keys to it or
    // reads the focus widget. Without it, key clicks could reach another window.
    void init() {
        prepare();
        showDialog(*m_source);
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    // Also called by hand in the middle of a test, together with init, to start over on a new
    // dialog.
    void cleanup() { finish(); }

    // One row per control, found by its object name, with its expected geometry in pixels and its
    // starting text. The caption column is checked only for buttons and line edits; for the lists
    // and the drive box it is left empty and never compared.
    void controlsAreLaidOutInTwips_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("DriveBox") << "DriveBox" << QRect(8, 8, 81, 21) << "";
        QTest::newRow("DirList") << "DirList" << QRect(8, 32, 145, 171) << "";
        QTest::newRow("FileList") << "FileList" << QRect(160, 32, 145, 175) << "";
        QTest::newRow("txtFileType") << "txtFileType" << QRect(96, 8, 57, 19) << "*.*";
        QTest::newRow("cmdOK") << "cmdOK" << QRect(208, 216, 97, 25) << "&OK";
        QTest::newRow("cmdCancel") << "cmdCancel" << QRect(8, 216, 105, 25) << "&Cancel";
        QTest::newRow("txtFileName") << "txtFileName" << QRect(160, 8, 145, 19) << "";
    }
    // Renaming a control makes its row fail at the lookup, before the geometry is compared.
    void controlsAreLaidOutInTwips() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* widget = m_dialog->findChild<QWidget*>(name);
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            QCOMPARE(button->text(), caption);
            // The caption must fit inside the button's frame.
            const int textWidth =
                button->fontMetrics().horizontalAdvance(QString(caption).remove(QLatin1Char('&')));
            // The measured text needs 12 pixels to spare. For example, cmdOK is 97 wide, so the
            // text "OK" may be at most 85 pixels wide. The '&' is removed before measuring because
            // it marks the mnemonic and is not drawn.
            QVERIFY2(textWidth + 12 <= geometry.width(), qPrintable(name));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            QCOMPARE(edit->text(), caption);
        }
    }

    // Equal minimum and maximum sizes fix the dialog at 312 by 249. The window type must be
    // exactly Dialog, with a close button but no minimize or maximize button, and the dialog has
    // no parent widget.
    void windowIsAFixedDialog() {
        QCOMPARE(m_dialog->objectName(), QStringLiteral("frmBrowse"));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Browse..."));
        QCOMPARE(m_dialog->size(), QSize(312, 249));
        QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());
        const Qt::WindowFlags flags = m_dialog->windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(m_dialog->parentWidget() == nullptr);
    }

    // The font as requested must have this family and 8.25 points. QFontInfo then reports the font
    // that is actually resolved, and that one must still be bold whatever family it turns out to
    // be; its family name is shown on failure. OK is the default button, and Cancel is not bold.
    void okCaptionIsBoldMsSansSerifOrItsStandIn() {
        const QFont font = cmdOK()->font();
        QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(font.pointSizeF(), 8.25);
        const QFontInfo shown(font);
        QVERIFY2(shown.bold(), qPrintable(shown.family()));
        QVERIFY(!QFontInfo(cmdCancel()->font()).bold());
        QVERIFY(cmdOK()->isDefault());
    }

    void startsOnTheCurrentDriveAndFolder() {
        // Until a button handler runs, the flag reads as cancelled.
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::TrueValue);
        QCOMPARE(driveBox()->currentEntry(), QStringLiteral("/"));
        // The folder list shows the ancestors of the open folder and then its subfolders. Index 2
        // is "ann", the open folder itself.
        QCOMPARE(rowsOf(*dirList()), QStringLiteral("/|home|ann|roms"));
        QCOMPARE(dirList()->listIndex(), 2);
        QCOMPARE(fileList()->path(), QStringLiteral("/home/ann"));
        QCOMPARE(fileList()->pattern(), QStringLiteral("*.*"));
        // Names are sorted without regard to case, with the dot name first, and no file is
        // selected at the start (index -1).
        QCOMPARE(rowsOf(*fileList()), QStringLiteral(".hidden|game.nes|Notes.TXT|readme"));
        QCOMPARE(fileList()->listIndex(), -1);
        QTRY_COMPARE(QApplication::focusWidget(), driveBox());
    }

    void tabVisitsTheControlsInOrder() {
        QStringList visited;
        QTRY_COMPARE(QApplication::focusWidget(), driveBox());
        // Seven presses of Tab take the focus over all seven controls and back to the start. The
        // order is not the visual one, since txtFileName sits at the top right but comes last.
        for (int i = 0; i < 7; ++i) {
            visited << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited.join(QLatin1Char(' ')),
                 QStringLiteral("DriveBox DirList FileList txtFileType cmdOK cmdCancel "
                                "txtFileName"));
        QCOMPARE(QApplication::focusWidget(), driveBox());
    }

    // With no file selected, OK returns the open folder with a trailing separator, marks the
    // result as not cancelled and hides the dialog.
    void okWithoutAFileGivesTheFolderAndASeparator() {
        QTest::mouseClick(cmdOK(), Qt::LeftButton);
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/home/ann/"));
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::FalseValue);
        QVERIFY(!m_dialog->isVisible());
    }

    void okAtARootGivesOneSeparator() {
        doubleClickRow(*dirList(), rowWithText(*dirList(), QStringLiteral("/")));
        QCOMPARE(fileList()->path(), QStringLiteral("/"));
        clickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("top.nes")));
        QTest::keyClick(fileList(), Qt::Key_Return); // Enter in the file list presses OK
        // The folder "/" already ends in a separator, so the result is "/top.nes" and not
        // "//top.nes".
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/top.nes"));
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::FalseValue);
    }

    void doubleClickOnAFileEqualsSelectAndOk() {
        clickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("game.nes")));
        QCOMPARE(txtFileName()->text(), QStringLiteral("game.nes"));
        // Alt+O works through the "&OK" mnemonic. Its result is kept so that the double-click path
        // can be compared with it.
        QTest::keyClick(m_dialog.get(), Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!m_dialog->isVisible());
        const QString chosenWithOk = mdlBrowse::BrowsePath;

        // Calling cleanup and then init gives a new dialog in the same starting state before the
        // double-click.
        cleanup();
        init();
        mdlBrowse::BrowseCancelled = 1; // anything but 0, so the double-click must set it
        doubleClickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("game.nes")));
        QCOMPARE(mdlBrowse::BrowsePath, chosenWithOk);
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/home/ann/game.nes"));
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::FalseValue);
        QVERIFY(!m_dialog->isVisible());
    }

    // Four ways to dismiss the dialog: the Cancel button, its Alt+C mnemonic, Escape in the
    // focused control, and close(), which acts like the close box.
    void cancelKeepsThePath_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel-button") << "button";
        QTest::newRow("cancel-mnemonic") << "alt-c";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close-box") << "close";
    }
    void cancelKeepsThePath() {
        QFETCH(QString, how);
        // A file is selected first, so that a path would be available if any of these ways behaved
        // like OK.
        clickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("game.nes")));
        // Because the flag is reset here, a TrueValue afterwards can only have been set by a
        // cancel handler.
        mdlBrowse::BrowseCancelled = mdlBrowse::FalseValue;
        if (how == QLatin1String("button")) {
            QTest::mouseClick(cmdCancel(), Qt::LeftButton);
        } else if (how == QLatin1String("alt-c")) {
            QTest::keyClick(m_dialog.get(), Qt::Key_C, Qt::AltModifier);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            m_dialog->close();
        }
        QTRY_VERIFY(!m_dialog->isVisible());
        // Every way of dismissing leaves BrowsePath at the value it held before the dialog opened.
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("earlier"));
        // The close box runs no handler; the -1 of Form_Load stands then.
        QCOMPARE(mdlBrowse::BrowseCancelled,
                 how == QLatin1String("close") ? std::int16_t{0} : mdlBrowse::TrueValue);
    }

    // Without the reset that cancelKeepsThePath does, closing keeps the value set at load, because
    // closing runs no handler.
    void closeBoxLeavesTheLoadValue() {
        m_dialog->close();
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::TrueValue);
    }

    // Two failing drives, with the exact message each must produce: one names the drive as not
    // ready, the other gives a generic text with the error number.
    void failedDriveReportsAndKeepsTheLists_data() {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("message");
        QTest::newRow("device-unavailable-68") << "/mnt/gone"
                                               << "Drive /mnt/gone: not ready!";
        QTest::newRow("other-number") << "/mnt/odd"
                                      << "Device I/O errorCode 57";
    }
    void failedDriveReportsAndKeepsTheLists() {
        QFETCH(QString, drive);
        QFETCH(QString, message);
        const QString foldersBefore = rowsOf(*dirList());
        const QString filesBefore = rowsOf(*fileList());
        // After a failure the drive box stays on the entry that failed, but both lists keep the
        // folder and rows they had before.
        pickDrive(drive);
        QCOMPARE(messages(), QStringList{message});
        QCOMPARE(driveBox()->currentEntry(), drive);
        QCOMPARE(dirList()->path(), QStringLiteral("/home/ann"));
        QCOMPARE(rowsOf(*dirList()), foldersBefore);
        QCOMPARE(fileList()->path(), QStringLiteral("/home/ann"));
        QCOMPARE(rowsOf(*fileList()), filesBefore);

        pickDrive(QStringLiteral("/mnt/usb"));
        // The earlier message is still the only one, so the working drive reported nothing. At a
        // volume root the folder list holds just that root.
        QCOMPARE(messages().size(), 1);
        QCOMPARE(rowsOf(*dirList()), QStringLiteral("/mnt/usb"));
        QCOMPARE(fileList()->path(), QStringLiteral("/mnt/usb"));
        QCOMPARE(rowsOf(*fileList()), QStringLiteral("photo.jpg"));
    }

    // The highlighted entry, the folder that Enter must open, and the rows the file list must then
    // show. "/home" holds no files, so its row string is empty. Opening "ann", the folder already
    // open, leaves everything as it was.
    void enterInTheFolderListOpensTheHighlightedEntry_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("files");
        QTest::newRow("subfolder") << "roms"
                                   << "/home/ann/roms"
                                   << "data.bin";
        QTest::newRow("parent") << "home"
                                << "/home"
                                << "";
        QTest::newRow("root") << "/"
                              << "/"
                              << "top.nes";
        QTest::newRow("open-folder-itself") << "ann"
                                            << "/home/ann"
                                            << ".hidden|game.nes|Notes.TXT|readme";
    }
    void enterInTheFolderListOpensTheHighlightedEntry() {
        QFETCH(QString, entry);
        QFETCH(QString, opened);
        QFETCH(QString, files);
        // The focus is set first so that the Return key press reaches the folder list.
        dirList()->setFocus();
        clickRow(*dirList(), rowWithText(*dirList(), entry));
        QCOMPARE(dirList()->path(), QStringLiteral("/home/ann")); // a click only highlights
        QTest::keyClick(dirList(), Qt::Key_Return);
        QCOMPARE(dirList()->path(), opened);
        QCOMPARE(fileList()->path(), opened);
        QCOMPARE(rowsOf(*fileList()), files);
        QVERIFY2(m_dialog->isVisible(), "Enter in the folder list must not press OK");
        // The flag is still TrueValue, which shows that no OK handler ran.
        QCOMPARE(mdlBrowse::BrowseCancelled, mdlBrowse::TrueValue);
    }

    void arrowKeysOnlyHighlightAndDoubleClickOpens() {
        dirList()->setFocus();
        QTest::keyClick(dirList(), Qt::Key_Down);
        // Down moves the highlight from "ann" (index 2) to the next row. list() returns the full
        // path "/home/ann/roms", even though the row shows only "roms".
        QCOMPARE(dirList()->list(dirList()->listIndex()), QStringLiteral("/home/ann/roms"));
        QCOMPARE(dirList()->path(), QStringLiteral("/home/ann"));
        doubleClickRow(*dirList(), rowWithText(*dirList(), QStringLiteral("home")));
        QCOMPARE(dirList()->path(), QStringLiteral("/home"));
        // Opening "/home" rebuilds the list as its ancestors followed by its subfolders, "ann" and
        // "bob".
        QCOMPARE(rowsOf(*dirList()), QStringLiteral("/|home|ann|bob"));
        QCOMPARE(fileList()->path(), QStringLiteral("/home"));
    }

    // Clicking a file fills the name box. Changing the pattern or the folder leaves the box as it
    // is, and OK ignores whatever was typed into it.
    void nameBoxIsIgnoredByOkAndNeverCleared() {
        clickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("game.nes")));
        QCOMPARE(txtFileName()->text(), QStringLiteral("game.nes"));
        txtFileType()->selectAll();
        QTest::keyClicks(txtFileType(), QStringLiteral("*.txt"));
        // The pattern "*.txt" keeps "Notes.TXT", because case is ignored.
        QCOMPARE(rowsOf(*fileList()), QStringLiteral("Notes.TXT"));
        QCOMPARE(txtFileName()->text(), QStringLiteral("game.nes"));
        doubleClickRow(*dirList(), rowWithText(*dirList(), QStringLiteral("roms")));
        QCOMPARE(txtFileName()->text(), QStringLiteral("game.nes"));
        txtFileName()->selectAll();
        QTest::keyClicks(txtFileName(), QStringLiteral("typed.bin"));
        QTest::mouseClick(cmdOK(), Qt::LeftButton);
        // After the folder change no file is selected, so OK gives the folder "roms" with a
        // separator and ignores "typed.bin".
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/home/ann/roms/"));
    }

    // Each keystroke filters again, using the names already read. The readings counter must not
    // change. Traced: "*" keeps all four files, "*.n" keeps none, and "*.nes;re*" keeps "game.nes"
    // and "readme".
    void eachKeystrokeRefiltersWithoutReadingTheFolder() {
        const int readings = m_source->readings();
        txtFileType()->selectAll();
        QTest::keyClick(txtFileType(), Qt::Key_Asterisk);
        QCOMPARE(fileList()->pattern(), QStringLiteral("*"));
        QCOMPARE(rowsOf(*fileList()), QStringLiteral(".hidden|game.nes|Notes.TXT|readme"));
        QTest::keyClicks(txtFileType(), QStringLiteral(".n"));
        QCOMPARE(fileList()->pattern(), QStringLiteral("*.n"));
        QCOMPARE(rowsOf(*fileList()), QString());
        QTest::keyClicks(txtFileType(), QStringLiteral("es;re*"));
        QCOMPARE(rowsOf(*fileList()), QStringLiteral("game.nes|readme"));
        QCOMPARE(m_source->readings(), readings);
    }

    // Clearing the pattern empties the list and also drops the selected "readme". OK then gives
    // only the folder and a separator.
    void emptyPatternListsNothing() {
        clickRow(*fileList(), rowWithText(*fileList(), QStringLiteral("readme")));
        txtFileType()->selectAll();
        QTest::keyClick(txtFileType(), Qt::Key_Backspace);
        QCOMPARE(fileList()->pattern(), QString());
        QCOMPARE(fileList()->listCount(), 0);
        QCOMPARE(fileList()->fileName(), QString());
        QTest::mouseClick(cmdOK(), Qt::LeftButton);
        QCOMPARE(mdlBrowse::BrowsePath, QStringLiteral("/home/ann/"));
    }

    void driveMessageIsAPlainModalBox() {
        bool modal = false;
        // With Loop::Real, each message box is answered with Ok and recorded in seen. The callback
        // also checks that the box is the active modal widget at the moment it is answered.
        ModalAnswerer boxes(
            [&](QMessageBox& box) {
                modal = QApplication::activeModalWidget() == &box;
                return QMessageBox::Ok;
            },
            ModalAnswerer::Loop::Real);
        pickDrive(QStringLiteral("/mnt/gone"));
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Drive /mnt/gone: not ready!"));
        QCOMPARE(boxes.seen[0].title, QStringLiteral("Tamrack"));
        // The box has the title "Tamrack", no icon and only an Ok button.
        QCOMPARE(boxes.seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes.seen[0].buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QVERIFY(modal);
    }
};

} // namespace tamrack::testing

// QTEST_MAIN creates a QApplication, because these tests show widgets.
QTEST_MAIN(tamrack::testing::FrmBrowseTest)
#include "frm_browse_test.moc"
