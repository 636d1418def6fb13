#include "text_box.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <limits>

namespace tamrack {

namespace {

// An access key reaches the control it names as a shortcut before any key press; the key press
// that still arrives here is one that nothing took.
class AltKeyFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Ctrl+Alt is AltGr on some systems, which types characters of its own.
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) &&
                !key->text().isEmpty() && key->text().front().isPrint()) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Every edit by the user (typing, paste, middle-click paste, drop, input method) ends in
// textEdited; one that brought line breaks is taken back and done again without them, as one
// step that Ctrl+Z takes back whole.
void dropLineBreaks(QLineEdit& box, const QString& edited) {
    if (std::none_of(edited.begin(), edited.end(), isLineBreak)) {
        return;
    }
    QString kept;
    kept.reserve(edited.size());
    int cursor = box.cursorPosition();
    for (qsizetype i = 0; i < edited.size(); ++i) {
        if (!isLineBreak(edited[i])) {
            kept.append(edited[i]);
        } else if (i < box.cursorPosition()) {
            --cursor;
        }
    }
    // The undo may bring back line breaks that were there before the edit (a value from the
    // settings file); they go with the same step.
    static bool redoing = false;
    if (redoing) {
        return;
    }
    redoing = true;
    if (box.isUndoAvailable()) {
        box.undo();
    }
    box.selectAll();
    box.insert(kept);
    box.setCursorPosition(cursor);
    redoing = false;
}

} // namespace

void MakeOneLineBox(QLineEdit& box) {
    box.setMaxLength(MaxBoxLength);
    box.installEventFilter(new AltKeyFilter(&box));
    QObject::connect(&box, &QLineEdit::textEdited, &box,
                     [&box](const QString& text) { dropLineBreaks(box, text); });
}

} // namespace tamrack
