/*
 * Clicks a window's buttons the moment their own access key arrives as a shortcut event, through
 * one event filter shared by all of them; every other event goes on to Qt as usual.
 */
#include "access_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcutEvent>
#include <QWidget>

namespace tamrack {

namespace {

class ImmediateAccessKeys : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            // An ambiguous shortcut is left to Qt, which then moves the focus between the controls
            // sharing the letter.
            if (button != nullptr && !shortcut->isAmbiguous() &&
                shortcut->key() == button->shortcut()) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MakeAccessKeysImmediate(QWidget& window) {
    // Parented to the window, the filter is deleted with it.
    auto* const filter = new ImmediateAccessKeys(&window);
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        button->installEventFilter(filter);
    }
}

} // namespace tamrack
