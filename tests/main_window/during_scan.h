#pragma once

#include "main_window/found_list_model.h"
#include "main_window/frm.h"

#include <QTimer>

#include <functional>

namespace tamrack::testing {

// Runs `action` once, the first time the window lets events run while a scan is under way and
// has listed hits: the moment to press Stop, Clear List or Exit and see what becomes of hits
// already found. Events also run while the file is read, before there are any hits; those
// moments are passed over.
inline void DuringScan(frm& window, std::function<void()> action) {
    auto* poll = new QTimer(&window);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, action = std::move(action)] {
        if (window.foundList().storedRows() == 0) {
            return;
        }
        poll->stop();
        action();
    });
    poll->start();
}

} // namespace tamrack::testing
