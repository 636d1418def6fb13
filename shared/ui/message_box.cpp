#include "message_box.h"

#include "access_keys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>

#include <utility>

namespace tamrack {

namespace {

MessageBoxAnswerer& answerer() {
    static MessageBoxAnswerer instance;
    return instance;
}

constexpr auto ApplicationTitle = "Tamrack";

// A question that must be answered with one of its buttons.
class QuestionBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (clickedButton() == nullptr) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

void prepare(QMessageBox& box, const QString& text) {
    box.setWindowTitle(QString::fromLatin1(ApplicationTitle));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    // The program's texts break lines with a carriage return alone; not every Qt style draws
    // that as a line break (the "Windows" style draws a space), so the box gets line feeds.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(lines);
    box.setWindowModality(Qt::ApplicationModal);
}

// Runs the box until it is answered; the button pressed, or NoButton when it went without one.
QMessageBox::StandardButton answer(QMessageBox& box) {
    // Alt+N then Enter must answer No: Enter alone answers Yes.
    MakeAccessKeysImmediate(box);
    if (answerer()) {
        if (const auto pressed = answerer()(box)) {
            return *pressed;
        }
    }
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    prepare(box, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    answer(box);
}

bool AskYesNo(QWidget* parent, const QString& text) {
    QuestionBox box(parent);
    prepare(box, text);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    return answer(box) == QMessageBox::Yes;
}

MessageBoxAnswerer SetMessageBoxAnswererForTesting(MessageBoxAnswerer replacement) {
    return std::exchange(answerer(), std::move(replacement));
}

} // namespace tamrack
