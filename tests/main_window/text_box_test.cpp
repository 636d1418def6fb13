// The one-line text boxes of both windows as a user types and pastes into them: an Alt+letter
// that no enabled control takes types nothing (while the access keys of enabled controls work),
// pasted line breaks are dropped, and no silent length limit cuts a long paste.

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/platform_file_system_source.h"
#include "tests/support/window_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

using tamrack::frm;
using tamrack::frmBrowse;
using namespace tamrack::testing;

namespace {

// What happens to the window before the keys are pressed.
enum class Setup { None, DuringScan, HideClear };

// The windows under test, made afresh for each case.
struct Windows {
    QTemporaryDir dir;
    std::unique_ptr<frm> main = std::make_unique<frm>(dir.path());
    std::unique_ptr<tamrack::FileSystemSource> source = tamrack::MakePlatformFileSystemSource();
    std::unique_ptr<frmBrowse> browse = std::make_unique<frmBrowse>(*source);

    QWidget& window(const QString& name) {
        return name == QStringLiteral("frm") ? static_cast<QWidget&>(*main) : *browse;
    }
    QLineEdit* box(const QString& window, const QString& name) {
        return control<QLineEdit>(this->window(window), name);
    }
};

// Every pair of one-line box and the window that holds it.
void addBoxRows(const char* caseName, const std::function<void(QTestData&)>& columns) {
    const std::pair<const char*, const char*> boxes[] = {{"frm", "txtSearch"},
                                                         {"frm", "txtPath"},
                                                         {"frmBrowse", "txtFileName"},
                                                         {"frmBrowse", "txtFileType"}};
    for (const auto& [window, box] : boxes) {
        QTestData& row = QTest::addRow("%s_%s", box, caseName)
                         << QString::fromLatin1(window) << QString::fromLatin1(box);
        columns(row);
    }
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TextBoxTest : public QObject {
    Q_OBJECT

private slots:
    void altLetterTypesNothing_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int alt = Qt::AltModifier;
        const int altShift = Qt::AltModifier | Qt::ShiftModifier;
        // Stop is disabled while idle; Q and Z name no control in either window.
        addBoxRows("disabled_stop",
                   [&](QTestData& row) { row << Setup::None << int(Qt::Key_P) << alt; });
        addBoxRows("absent_q",
                   [&](QTestData& row) { row << Setup::None << int(Qt::Key_Q) << alt; });
        addBoxRows("absent_shift_z",
                   [&](QTestData& row) { row << Setup::None << int(Qt::Key_Z) << altShift; });
        addBoxRows("shift_of_enabled_s",
                   [&](QTestData& row) { row << Setup::None << int(Qt::Key_S) << altShift; });
        QTest::addRow("txtSearch_hidden_clear")
            << "frm"
            << "txtSearch" << Setup::HideClear << int(Qt::Key_C) << alt;
        QTest::addRow("txtSearch_search_during_scan")
            << "frm"
            << "txtSearch" << Setup::DuringScan << int(Qt::Key_S) << alt;
        QTest::addRow("txtPath_search_during_scan")
            << "frm"
            << "txtPath" << Setup::DuringScan << int(Qt::Key_S) << alt;
    }
    void altLetterTypesNothing() {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(Setup, setup);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Windows windows;
        QWidget& shown = windows.window(window);
        shown.show();
        QVERIFY(QTest::qWaitForWindowActive(&shown));
        QLineEdit* target = windows.box(window, box);
        target->setFocus();
        target->setText(QStringLiteral("12"));
        target->end(false);
        const auto press = [&] {
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QTest::keyClicks(target, QStringLiteral("3"));
        };
        if (setup == Setup::HideClear) {
            control<QPushButton>(*windows.main, "cmdClear")->hide();
        }
        if (setup == Setup::DuringScan) {
            const QString busy = writeBusyFile(windows.dir);
            bool pressed = false;
            DuringScan(*windows.main, [&] {
                press();
                pressed = true;
                windows.main->cmdStop_Click();
            });
            windows.box("frm", "txtPath")->setText(busy);
            windows.box("frm", "txtSearch")->setText(QStringLiteral("0"));
            windows.main->cmdSearch_Click();
            QVERIFY(pressed);
            // The search normalised its box to "0" at its start; the keys came after.
            QCOMPARE(target->text(),
                     box == QStringLiteral("txtSearch") ? QStringLiteral("03") : busy + "3");
            return;
        }
        press();
        QCOMPARE(target->text(), QStringLiteral("123"));
    }

    // The access keys of enabled controls still reach them from inside a box, and type nothing.
    void enabledAccessKeysStillWork() {
        Windows windows;
        windows.main->show();
        QVERIFY(QTest::qWaitForWindowActive(windows.main.get()));
        QLineEdit* search = windows.box("frm", "txtSearch");
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("12"));
        auto* highbyte = control<QCheckBox>(*windows.main, "highbyte");
        const Qt::CheckState before = highbyte->checkState();
        QTest::keyClick(search, Qt::Key_H, Qt::AltModifier);
        QVERIFY(highbyte->checkState() != before); // an access key clicks at once
        QCOMPARE(search->text(), QStringLiteral("12"));

        windows.browse->show();
        QVERIFY(QTest::qWaitForWindowActive(windows.browse.get()));
        QLineEdit* fileName = windows.box("frmBrowse", "txtFileName");
        fileName->setFocus();
        QTest::keyClick(fileName, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!windows.browse->isVisible()); // Cancel closed it
        QCOMPARE(fileName->text(), QString());
    }

    void pastedLineBreaksAreDropped_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        addBoxRows("trailing_crlf", [](QTestData& row) {
            row << QStringLiteral("/tmp/a.nes\r\n") << QStringLiteral("ab/tmp/a.nes|cd");
        });
        addBoxRows("lf_inside", [](QTestData& row) {
            row << QStringLiteral("1\n2\r3") << QStringLiteral("ab123|cd");
        });
        addBoxRows("only_line_breaks", [](QTestData& row) {
            row << QStringLiteral("\n\u2029\r\n") << QStringLiteral("ab|cd");
        });
    }
    void pastedLineBreaksAreDropped() {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        Windows windows;
        QLineEdit* target = windows.box(window, box);
        const auto shown = [target] {
            QString text = target->text();
            return text.insert(target->cursorPosition(), QLatin1Char('|'));
        };
        // Ctrl+V over a selection...
        target->setText(QStringLiteral("abXcd"));
        target->setSelection(2, 1);
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(shown(), expected);
        // ...is one step that Ctrl+Z takes back whole.
        target->undo();
        QCOMPARE(target->text(), QStringLiteral("abXcd"));

        // The context menu's Paste, into the empty box.
        target->clear();
        target->paste();
        const QString whole = QString(expected).remove(QLatin1Char('|'));
        QCOMPARE(target->text(), whole.mid(2, whole.size() - 4));
    }

    // A line break that came in by other means (a quoted value of the settings file) goes at the
    // first edit, and that edit alone is taken back by Ctrl+Z.
    void aLineBreakAlreadyInTheBoxGoesAtTheFirstEdit() {
        Windows windows;
        QLineEdit* path = windows.box("frm", "txtPath");
        path->setText(QStringLiteral("/a\r\nb"));
        path->end(false);
        QTest::keyClicks(path, QStringLiteral("x"));
        QCOMPARE(path->text(), QStringLiteral("/abx"));
        QCOMPARE(path->cursorPosition(), 4);
        QTest::keyClicks(path, QStringLiteral("y"));
        QCOMPARE(path->text(), QStringLiteral("/abxy"));
    }

    // More than Qt's default 32,767 characters, pasted or restored from the settings file.
    void longTextIsKeptWhole() {
        Windows windows;
        QLineEdit* search = windows.box("frm", "txtSearch");
        const QString digits = QString(40000, QLatin1Char('7'));
        search->clear();
        QApplication::clipboard()->setText(digits);
        search->paste();
        QCOMPARE(search->text().size(), digits.size());
        search->setText(digits + digits);
        QCOMPARE(search->text().size(), 2 * digits.size());
    }

private:
    static QString writeBusyFile(QTemporaryDir& dir) {
        return writeFile(dir.filePath(QStringLiteral("busy.bin")), QByteArray(8 << 20, '\x10'));
    }
};

QTEST_MAIN(TextBoxTest)
#include "text_box_test.moc"
