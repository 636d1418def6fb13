#pragma once

// Answers the program's modal message boxes from a test: it polls for the active modal widget
// on a short timer (a zero timer can fire before the box exists), records what the box showed,
// and presses the button the test queued.

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace tamrack::testing {

struct SeenBox {
    QString title;
    QString text;
    QList<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class ModalAnswerer : public QObject {
public:
    ModalAnswerer() {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    // The button to press in the next box; with none queued, boxes are answered with OK/No.
    void queue(QMessageBox::StandardButton answer) { m_answers.push_back(answer); }
    // Instead of a button, press Enter in the next box.
    void queueEnter() { m_answers.push_back(QMessageBox::NoButton); }

    QList<SeenBox> seen;

private:
    void poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->property("answeredByTest").toBool()) {
            return;
        }
        box->setProperty("answeredByTest", true);
        SeenBox record;
        record.title = box->windowTitle();
        record.text = box->text();
        record.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            record.buttons.append(box->standardButton(button));
        }
        std::sort(record.buttons.begin(), record.buttons.end());
        if (box->defaultButton() != nullptr) {
            record.defaultButton = box->standardButton(box->defaultButton());
        }
        seen.append(record);
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.pop_front();
        } else if (box->button(QMessageBox::Ok) == nullptr) {
            answer = QMessageBox::No;
        }
        if (answer == QMessageBox::NoButton) {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &enter);
            return;
        }
        box->button(answer)->click();
    }

    QTimer m_timer;
    std::deque<QMessageBox::StandardButton> m_answers;
};

} // namespace tamrack::testing
