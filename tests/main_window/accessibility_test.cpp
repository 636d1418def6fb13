// What a screen reader and a high-density screen get from both windows, through the real
// widgets: the name of every control, readable lines, and captions that fit. This test also
// runs at scale 2.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/platform_file_system_source.h"
#include "desktop_test_support.h"
#include "main_window/frm.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using tamrack::frm;
using tamrack::testing::control;
using tamrack::testing::fillList;
using tamrack::testing::ListedLines;
using tamrack::testing::WindowFixture;

namespace {

// Walks a window's accessibility tree as a screen reader sees it and gives the name of every
// node that stands for a named widget.
void collectNames(QAccessibleInterface* node, QHash<QString, QString>& names, int depth = 0) {
    if (node == nullptr || depth > 8) {
        return;
    }
    if (node->object() != nullptr && !node->object()->objectName().isEmpty()) {
        names.insert(node->object()->objectName(), node->text(QAccessible::Name));
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectNames(node->child(i), names, depth + 1);
    }
}

QString withoutAccessKey(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

bool scaledRun() {
    return qEnvironmentVariableIntValue("QT_SCALE_FACTOR") > 1;
}

} // namespace

class AccessibilityTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    std::unique_ptr<tamrack::FileSystemSource> m_source;
    std::unique_ptr<tamrack::frmBrowse> m_browse;

    // The main window, or a Browse dialog shown for the test.
    QWidget* windowNamed(const QString& name) {
        if (name != QLatin1String("frmBrowse")) {
            return &window();
        }
        m_source = tamrack::MakePlatformFileSystemSource();
        m_browse = std::make_unique<tamrack::frmBrowse>(*m_source);
        m_browse->show();
        return m_browse.get();
    }

private slots:
    void init() { openWindow(Shown::Yes); }
    void cleanup() {
        m_browse.reset();
        closeWindow();
    }

    // The name a screen reader speaks for every control, found through the window's
    // accessibility tree as the reader finds it.
    void accessibleNames_data() {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        const auto row = [](const char* win, const char* name, const char* spoken) {
            QTest::addRow("%s-%s", win, name) << win << name << spoken;
        };
        row("frm", "lblPrompt", "Enter data lengths in hex:");
        row("frm", "highbyte", "Use High Bits");
        row("frm", "txtSearch", "Enter data lengths in hex:");
        row("frm", "cmdSearch", "Search");
        row("frm", "cmdStop", "Stop");
        row("frm", "cmdClear", "Clear List");
        row("frm", "cmdExit", "Exit");
        row("frm", "txtPath", "File path");
        row("frm", "cmdBrowse", "Browse...");
        row("frm", "lstFound", "Found");
        row("frmBrowse", "DriveBox", "Drive");
        row("frmBrowse", "DirList", "Folders");
        row("frmBrowse", "FileList", "Files");
        row("frmBrowse", "txtFileType", "File pattern");
        row("frmBrowse", "cmdOK", "OK");
        row("frmBrowse", "cmdCancel", "Cancel");
        row("frmBrowse", "txtFileName", "File name");
    }
    void accessibleNames() {
        QFETCH(QString, windowName);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QWidget* top = windowNamed(windowName);
        QHash<QString, QString> names;
        collectNames(QAccessible::queryAccessibleInterface(top), names);
        QVERIFY2(names.contains(name), "not in the accessibility tree");
        auto* widget = control<QWidget>(*top, name);
        QCOMPARE(widget->accessibleName(), spoken);
#ifdef Q_OS_UNIX
        // Qt on Linux and other Unix systems names a drop-down list by the entry it shows
        // (the AT-SPI bridge relates it to a label instead); elsewhere its own name is spoken.
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            spoken = box->currentText();
        }
#endif
        QCOMPARE(names.value(name), spoken);
    }

    // No control that a reader stops at is silent, the drive box's drop-down list included.
    void everyControlHasAName_data() {
        QTest::addColumn<QString>("windowName");
        QTest::newRow("frm") << "frm";
        QTest::newRow("frmBrowse") << "frmBrowse";
    }
    void everyControlHasAName() {
        QFETCH(QString, windowName);
        QWidget* top = windowNamed(windowName);
        QStringList silent;
        int controls = 0;
        const std::function<void(QAccessibleInterface*, int)> visit =
            [&](QAccessibleInterface* node, int depth) {
                if (node == nullptr || depth > 8) {
                    return;
                }
                switch (node->role()) {
                case QAccessible::PushButton:
                case QAccessible::CheckBox:
                case QAccessible::EditableText:
                case QAccessible::StaticText:
                case QAccessible::List:
                case QAccessible::ComboBox:
                    ++controls;
                    if (node->text(QAccessible::Name).isEmpty()) {
                        silent << QStringLiteral("%1 (role %2)")
                                      .arg(node->object() ? node->object()->objectName()
                                                          : QString())
                                      .arg(node->role());
                    }
                    break;
                default:
                    break;
                }
                for (int i = 0; i < node->childCount(); ++i) {
                    visit(node->child(i), depth + 1);
                }
            };
        visit(QAccessible::queryAccessibleInterface(top), 0);
        QVERIFY(controls >= 7);
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(QStringLiteral(", "))));
    }

    // The lines of the list are read out as shown.
    void listLinesAreReadable() {
        fillList(window().foundList());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(
            control<QListView>(window(), QStringLiteral("lstFound")));
        QVERIFY(list != nullptr);
        QStringList read;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* item = list->child(i);
            if (item != nullptr && item->role() == QAccessible::ListItem) {
                read << item->text(QAccessible::Name);
            }
        }
        QCOMPARE(read, ListedLines);
    }

    // Every caption fits its control in the font the window asks for; this test also runs at
    // scale 2, where the window is drawn with twice the pixels.
    void captionsFit_data() {
        QTest::addColumn<QString>("windowName");
        QTest::addColumn<QString>("name");
        for (const char* name : {"lblPrompt", "highbyte", "cmdSearch", "cmdStop", "cmdClear",
                                 "cmdExit", "cmdBrowse"}) {
            QTest::addRow("frm-%s", name) << "frm" << name;
        }
        for (const char* name : {"cmdOK", "cmdCancel"}) {
            QTest::addRow("frmBrowse-%s", name) << "frmBrowse" << name;
        }
    }
    void captionsFit() {
        QFETCH(QString, windowName);
        QFETCH(QString, name);
        QWidget* top = windowNamed(windowName);
        QWidget* widget = control<QWidget>(*top, name);
        QRect room;
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            room = label->contentsRect();
            caption = label->text();
        } else {
            auto* button = qobject_cast<QAbstractButton*>(widget);
            QVERIFY(button != nullptr);
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const bool isCheck = qobject_cast<QCheckBox*>(button) != nullptr;
            room = button->style()->subElementRect(isCheck ? QStyle::SE_CheckBoxContents
                                                           : QStyle::SE_PushButtonContents,
                                                   &option, button);
            caption = withoutAccessKey(button->text());
        }
        const int needed = widget->fontMetrics().horizontalAdvance(caption);
        QVERIFY2(needed <= room.width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                        .arg(caption)
                                                        .arg(needed)
                                                        .arg(room.width())));
        QVERIFY(widget->fontMetrics().height() <= room.height());
    }

    // At scale 2 the window keeps its layout and draws it with twice the pixels.
    void scalesAsAWhole() {
        if (!scaledRun()) {
            QSKIP("checked in the run with QT_SCALE_FACTOR=2");
        }
        QCOMPARE(window().devicePixelRatio(), 2.0);
        QCOMPARE(window().size(), QSize(312, 249));
        QCOMPARE(window().grab().size(), QSize(624, 498));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
