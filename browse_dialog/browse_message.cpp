#include "browse_message.h"

#include <QMessageBox>

namespace tamrack {

namespace {

std::function<void(const QString&)>& answerer() {
    static std::function<void(const QString&)> instance;
    return instance;
}

} // namespace

void ShowBrowseMessage(QWidget* parent, const QString& text) {
    if (answerer()) {
        answerer()(text);
        return;
    }
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Tamrack"));
    box.setIcon(QMessageBox::NoIcon);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void SetBrowseMessageAnswerer(std::function<void(const QString& text)> answerer_) {
    answerer() = std::move(answerer_);
}

} // namespace tamrack
