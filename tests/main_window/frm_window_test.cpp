// The main window as it opens, through its real widgets: its controls as laid out, the start
// state, the tab order and the states of the check box.

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using tamrack::frm;
using namespace tamrack::testing;

// Each test slot gets a freshly opened main window, because init opens it through the fixture
// before every test function and cleanup closes it afterwards. A click on the check box or a
// show() in one test therefore never carries into the next.
class FrmWindowTest : public QObject, public WindowFixture {
    Q_OBJECT

private slots:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    // There is one row per widget, found by object name, with its expected caption, its geometry
    // in pixels within its parent, and whether it is enabled. An empty caption means the text is
    // not compared, as for the two edit boxes and the list. cmdStop is the only row expected to be
    // disabled, since the window starts idle.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lblPrompt") << "lblPrompt"
                                   << "Enter data lengths in hex:" << QRect(8, 0, 129, 17) << true;
        QTest::newRow("highbyte") << "highbyte"
                                  << "Use &High Bits" << QRect(184, 0, 129, 17) << true;
        QTest::newRow("txtSearch") << "txtSearch"
                                   << "" << QRect(8, 16, 297, 19) << true;
        QTest::newRow("cmdSearch") << "cmdSearch"
                                   << "&Search" << QRect(8, 40, 69, 25) << true;
        QTest::newRow("cmdStop") << "cmdStop"
                                 << "Sto&p" << QRect(84, 40, 69, 25) << false;
        QTest::newRow("cmdClear") << "cmdClear"
                                  << "&Clear List" << QRect(160, 40, 69, 25) << true;
        QTest::newRow("cmdExit") << "cmdExit"
                                 << "E&xit" << QRect(236, 40, 69, 25) << true;
        QTest::newRow("txtPath") << "txtPath"
                                 << "" << QRect(8, 72, 233, 19) << true;
        QTest::newRow("cmdBrowse") << "cmdBrowse"
                                   << "&Browse..." << QRect(248, 71, 57, 22) << true;
        QTest::newRow("lstFound") << "lstFound"
                                  << "" << QRect(8, 96, 297, 147) << true;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, enabled);
        // findChild searches recursively, so the control is found however deeply it is nested. The
        // name is given as the failure message, so a missing widget names its own row.
        auto* widget = window().findChild<QWidget*>(name);
        QVERIFY2(widget != nullptr, qPrintable(name));
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->isEnabled(), enabled);
        QString shown;
        // Only buttons, which include the check box, and labels have captions read here. For any
        // other widget shown stays empty, and that is harmless because such rows carry an empty
        // caption.
        if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
            shown = b->text();
        } else if (auto* l = qobject_cast<QLabel*>(widget)) {
            shown = l->text();
        }
        if (!caption.isEmpty()) {
            QCOMPARE(shown, caption);
            // The caption, without its access-key marker, fits inside its control.
            QString visible = caption;
            visible.remove(QLatin1Char('&'));
            const int textWidth = widget->fontMetrics().horizontalAdvance(visible);
            // Room is the width left after a fixed allowance for parts of the control that are not
            // text: 20 px for the check box indicator and 6 px for push-button margins. For
            // example, highbyte is 129 px wide, so "Use High Bits" must measure at most 109 px in
            // the widget's font, and a 69 px button leaves 63 px for "Search".
            const int room = qobject_cast<QCheckBox*>(widget)     ? geometry.width() - 20
                             : qobject_cast<QPushButton*>(widget) ? geometry.width() - 6
                                                                  : geometry.width();
            // On failure the message reads, for example, "cmdSearch: 70 px of text in 63 px".
            QVERIFY2(textWidth <= room, qPrintable(QStringLiteral("%1: %2 px of text in %3 px")
                                                       .arg(name)
                                                       .arg(textWidth)
                                                       .arg(room)));
        }
    }

    // The window is checked before it is shown. Equal minimum and maximum sizes pin it at 312 by
    // 249, and the flags must drop the maximize button while keeping minimize.
    void windowAndStartState() {
        QCOMPARE(window().windowTitle(), QStringLiteral("Tamrack"));
        QCOMPARE(window().size(), QSize(312, 249));
        QCOMPARE(window().minimumSize(), window().maximumSize());
        QVERIFY(!(window().windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window().windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!window().windowIcon().isNull());
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        QCOMPARE(txtSearch()->cursor().shape(), Qt::IBeamCursor);
        QCOMPARE(txtPath()->cursor().shape(), Qt::IBeamCursor);
        // No settings file: the default path in the program's folder and an empty search box.
        QCOMPARE(txtPath()->text(),
                 m_dir->path() + QDir::separator() + QStringLiteral("dragonw2.nes"));
        QCOMPARE(txtSearch()->text(), QString());
        verifyIdle();
        // Focus is only settled once the window is shown and active, so the test waits for
        // activation before expecting txtSearch to hold focus.
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QCOMPARE(QApplication::focusWidget(), txtSearch());
    }

    // The test walks the focus chain from txtSearch and collects nine stops. The ninth stop must
    // be txtSearch again, which shows that the eight tab stops close into a cycle.
    void tabOrderFollowsTheDesign() {
        window().show();
        QVERIFY(QTest::qWaitForWindowActive(&window()));
        QStringList order;
        QWidget* w = txtSearch();
        for (int i = 0; i < 9; ++i) {
            order << w->objectName();
            w = w->nextInFocusChain();
            // Widgets that take no Tab focus, such as the label, are skipped in the same way the
            // Tab key skips them, and so are disabled ones.
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled()) {
                w = w->nextInFocusChain();
            }
        }
        // cmdStop is disabled while idle, so the tab skips it.
        QCOMPARE(order, QStringList({"txtSearch", "lstFound", "highbyte", "cmdSearch", "txtPath",
                                     "cmdClear", "cmdExit", "cmdBrowse", "txtSearch"}));
    }

    // Each click lands at (5, 8), inside the left end of the 129 by 17 box. After the state is
    // forced to PartiallyChecked in code, one click must lead to Unchecked, so the third state is
    // never part of the cycle the user can reach.
    void checkBoxTogglesOnlyBetweenUncheckedAndChecked() {
        window().show();
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Checked);
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
        highbyte()->setCheckState(Qt::PartiallyChecked);
        QTest::mouseClick(highbyte(), Qt::LeftButton, {}, QPoint(5, 8));
        QCOMPARE(highbyte()->checkState(), Qt::Unchecked);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(FrmWindowTest)
#include "frm_window_test.moc"
