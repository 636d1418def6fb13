#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>

namespace tamrack {

// Lets the window's pending events run from inside a long command, but only when about 10 ms
// have passed since they last did: often enough that the window never seems to freeze, rarely
// enough to cost next to nothing. One pacer serves a whole Search command and only the scan's
// yield asks it; the read of each piece never does, so a read that takes long holds the events
// until the scan's next yield.
class EventPacer {
public:
    static constexpr auto Interval = std::chrono::milliseconds(10);

    explicit EventPacer(std::function<void()> runEvents) : m_runEvents(std::move(runEvents)) {
        m_sinceEvents.start();
    }

    bool isDue() const { return m_sinceEvents.elapsed() >= Interval.count(); }

    // Runs the events now and starts the next interval.
    void runEvents() {
        m_runEvents();
        m_sinceEvents.restart();
    }

private:
    std::function<void()> m_runEvents;
    QElapsedTimer m_sinceEvents;
};

} // namespace tamrack
