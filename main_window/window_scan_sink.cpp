#include "window_scan_sink.h"

#include "found_list_model.h"

#include <algorithm>

namespace tamrack {

namespace {
constexpr std::uint64_t BytesComparedPerGrant = 1 << 18;
} // namespace

WindowScanSink::WindowScanSink(const std::int16_t& searching, FoundListModel& list,
                               std::span<const std::uint8_t> bytes, std::size_t patternLength,
                               std::function<void()> runEvents)
    : m_searching(searching), m_list(list), m_bytes(bytes), m_runEvents(std::move(runEvents)),
      m_grantPositions(std::max<std::uint64_t>(64, BytesComparedPerGrant /
                                                       std::max<std::size_t>(patternLength, 1))) {
    m_sinceEvents.start();
}

std::uint64_t WindowScanSink::yield(std::uint64_t wanted) {
    if (m_positionsBeforeClock == 0) {
        if (m_sinceEvents.elapsed() >= EventInterval.count()) {
            m_list.publish();
            m_runEvents();
            m_sinceEvents.restart();
        }
        m_positionsBeforeClock = m_grantPositions;
    }
    if (m_searching == 0) {
        return 0;
    }
    const std::uint64_t granted = std::min(wanted, m_positionsBeforeClock);
    m_positionsBeforeClock -= granted;
    return granted;
}

void WindowScanSink::report(std::span<const std::uint64_t> hitOffsets) {
    m_list.append(hitOffsets, m_bytes);
}

} // namespace tamrack
