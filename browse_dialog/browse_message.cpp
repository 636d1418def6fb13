/*
 * Sends the browse dialog's messages to a test's answerer while one is set, or else to the shared
 * modal message box. The answerer is held in a function-local static that starts empty.
 */
#include "browse_message.h"

#include "shared/ui/message_box.h"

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
    ShowMessage(parent, text);
}

void SetBrowseMessageAnswerer(std::function<void(const QString& text)> answerer_) {
    answerer() = std::move(answerer_);
}

} // namespace tamrack
