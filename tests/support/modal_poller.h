#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace tamrack::testing {

// Hands each modal window that becomes active to `handle` once, polling on a short timer. For
// the modal windows that are not message boxes (the Browse dialog), which have no seam of their
// own: a message box goes to a ModalAnswerer instead (modal_answerer.h), which needs no timer.
class ModalPoller : public QObject {
public:
    explicit ModalPoller(std::function<void(QWidget&)> handle) : m_handle(std::move(handle)) {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || modal->property("handled").toBool()) {
                return;
            }
            modal->setProperty("handled", true);
            m_handle(*modal);
        });
        m_timer.start();
    }

private:
    std::function<void(QWidget&)> m_handle;
    QTimer m_timer;
};

} // namespace tamrack::testing
