#include "accessible_names.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace tamrack {

namespace {

// "&Clear List" is spoken "Clear List"; a doubled "&&" stands for one shown "&".
QString withoutAccessKey(const QString& caption) {
    QString spoken;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i;
        }
        spoken += caption[i];
    }
    return spoken;
}

template <typename T> T* named(QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

} // namespace

void NameMainWindowControls(QWidget& window) {
    for (auto* button : window.findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAccessibleName(withoutAccessKey(button->text()));
    }
    auto* const prompt = named<QLabel>(window, "lblPrompt");
    if (prompt != nullptr) {
        prompt->setAccessibleName(prompt->text());
    }
    // The prompt stands above the search box but is not its buddy, so without a name of its
    // own a screen reader would announce a nameless text box.
    if (auto* search = named<QLineEdit>(window, "txtSearch"); search != nullptr && prompt) {
        search->setAccessibleName(prompt->text());
    }
    if (auto* path = named<QLineEdit>(window, "txtPath")) {
        path->setAccessibleName(QStringLiteral("File path"));
    }
    if (auto* found = named<QListView>(window, "lstFound")) {
        found->setAccessibleName(QStringLiteral("Found"));
    }
}

} // namespace tamrack
