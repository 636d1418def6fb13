// The program's message boxes as drawn: a carriage return starts a new line whatever the style,
// since Qt's styles disagree on drawing a lone CR (Fusion breaks the line, "Windows" draws a
// space).

#include "shared/ui/message_box.h"
#include "tests/support/modal_answerer.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <functional>

using namespace tamrack;

namespace {

struct DrawnText {
    bool labelFound = false;
    int height = 0;
    int width = 0;
    int lineSpacing = 0;
};

// Runs `open` and measures the text label of the box it shows, as drawn in its modal loop, then
// answers the box.
DrawnText measureBox(const std::function<void()>& open) {
    DrawnText drawn;
    testing::ModalAnswerer answerer(
        [&](QMessageBox& box) {
            const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            drawn.labelFound = label != nullptr;
            if (label != nullptr) {
                drawn.height = label->height();
                drawn.width = label->width();
                drawn.lineSpacing = label->fontMetrics().lineSpacing();
            }
            return box.standardButton(box.buttons().front());
        },
        testing::ModalAnswerer::Loop::Real);
    open();
    return drawn;
}

} // namespace

class MessageBoxTest : public QObject {
    Q_OBJECT

private slots:
    void carriageReturnBreaksTheLine_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("question");
        for (const char* style : {"fusion", "windows"}) {
            QTest::addRow("%s_message", style) << QString::fromLatin1(style) << false;
            QTest::addRow("%s_question", style) << QString::fromLatin1(style) << true;
        }
    }
    void carriageReturnBreaksTheLine() {
        QFETCH(QString, style);
        QFETCH(bool, question);
        QStyle* chosen = QStyleFactory::create(style);
        QVERIFY2(chosen != nullptr, qPrintable(style));
        QApplication::setStyle(chosen);

        const QString first = QStringLiteral("File not found, or zero byte file.");
        const QString second = QStringLiteral("Delete it?");
        const QString text = first + QStringLiteral("\r") + second;
        const DrawnText drawn = measureBox([&] {
            if (question) {
                AskYesNo(nullptr, text);
            } else {
                ShowMessage(nullptr, text);
            }
        });
        QVERIFY(drawn.labelFound);
        QVERIFY(drawn.lineSpacing > 0);
        // Two lines stacked, and not as wide as both texts side by side.
        QVERIFY2(drawn.height >= 2 * drawn.lineSpacing,
                 qPrintable(QStringLiteral("label %1 px high, a line takes %2 px")
                                .arg(drawn.height)
                                .arg(drawn.lineSpacing)));
        const QFontMetrics metrics(QApplication::font());
        QVERIFY(drawn.width < metrics.horizontalAdvance(first + QStringLiteral(" ") + second));
    }
};

QTEST_MAIN(MessageBoxTest)
#include "message_box_test.moc"
