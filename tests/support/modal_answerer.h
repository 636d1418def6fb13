#pragma once

// Answers the program's message boxes from a test, through the seam in shared/ui/message_box.h:
// each box reaches the answerer fully built, before it is shown, so the test reads what it
// shows and presses a button without waiting for a modal loop. One answerer serves the boxes of
// both windows; answerers nest, the innermost answering.

#include "shared/ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace tamrack::testing {

// What a box showed.
struct SeenBox {
    QString title;
    QString text;
    QList<QMessageBox::StandardButton> buttons; // sorted
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ModalAnswerer {
public:
    // Asked for each box; it may act on the world first (change a file, close the window) and
    // returns the button to press: NoButton presses Enter, and a box without the button asked
    // for (No on an OK box) gets its own OK. std::nullopt presses nothing: the box is left to
    // whatever else ends it (a signal, the end of the session).
    using Decision = std::function<std::optional<QMessageBox::StandardButton>(QMessageBox& box)>;

    // Where the box is answered. Most tests answer it in place of its modal loop; a test that
    // must meet the real modal box (a close or a signal arriving while it waits) lets the box
    // run modally and answers it from inside that loop.
    enum class Loop { Skipped, Real };

    // Answers with the buttons queued, or else OK (No on a question).
    explicit ModalAnswerer(Loop loop = Loop::Skipped) : ModalAnswerer(Decision(), loop) {}
    explicit ModalAnswerer(Decision decide, Loop loop = Loop::Skipped)
        : m_decide(std::move(decide)), m_loop(loop) {
        m_before = SetMessageBoxAnswererForTesting(
            [this](QMessageBox& box) -> std::optional<QMessageBox::StandardButton> {
                return answer(box);
            });
    }
    ~ModalAnswerer() { SetMessageBoxAnswererForTesting(std::move(m_before)); }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // The button to press in the next box.
    void queue(QMessageBox::StandardButton answer) { m_answers.push_back(answer); }
    // Instead of a button, press Enter in the next box.
    void queueEnter() { m_answers.push_back(QMessageBox::NoButton); }

    QList<SeenBox> seen;

    QStringList texts() const {
        QStringList all;
        for (const SeenBox& box : seen) {
            all << box.text;
        }
        return all;
    }

private:
    std::optional<QMessageBox::StandardButton> answer(QMessageBox& box) {
        seen.append(describe(box));
        if (m_loop == Loop::Skipped) {
            const auto button = decide(box);
            return button ? std::optional(press(box, *button)) : std::nullopt;
        }
        // Runs once the box's own loop does, which shows the box first.
        QTimer::singleShot(0, [this, guarded = QPointer<QMessageBox>(&box)] {
            if (guarded == nullptr || !guarded->isVisible()) {
                return;
            }
            if (const auto button = decide(*guarded); button && guarded != nullptr) {
                press(*guarded, *button);
            }
        });
        return std::nullopt;
    }

    std::optional<QMessageBox::StandardButton> decide(QMessageBox& box) {
        if (!m_answers.empty()) {
            const QMessageBox::StandardButton queued = m_answers.front();
            m_answers.pop_front();
            return queued;
        }
        if (m_decide) {
            return m_decide(box);
        }
        return box.button(QMessageBox::Ok) != nullptr ? QMessageBox::Ok : QMessageBox::No;
    }

    static SeenBox describe(const QMessageBox& box) {
        SeenBox record;
        record.title = box.windowTitle();
        record.text = box.text();
        record.icon = box.icon();
        for (QAbstractButton* button : box.buttons()) {
            record.buttons.append(box.standardButton(button));
        }
        std::sort(record.buttons.begin(), record.buttons.end());
        if (box.defaultButton() != nullptr) {
            record.defaultButton = box.standardButton(box.defaultButton());
        }
        return record;
    }

    // Presses as a user would; the button pressed, or NoButton when Enter pressed none.
    static QMessageBox::StandardButton press(QMessageBox& box, QMessageBox::StandardButton answer) {
        if (answer == QMessageBox::NoButton) {
            // Enter reaches the box through its own key handling, which needs it shown.
            if (!box.isVisible()) {
                box.show();
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box.focusWidget() ? box.focusWidget() : &box, &enter);
            box.hide();
            return box.standardButton(box.clickedButton());
        }
        QAbstractButton* button = box.button(answer);
        if (button == nullptr) {
            button = box.button(QMessageBox::Ok);
        }
        if (button == nullptr) {
            qFatal("the box \"%s\" has no button to press", qPrintable(box.text()));
        }
        button->click();
        return box.standardButton(button);
    }

    Decision m_decide;
    Loop m_loop;
    MessageBoxAnswerer m_before;
    std::deque<QMessageBox::StandardButton> m_answers;
};

} // namespace tamrack::testing
