#include "window_scan_sink.h"

#include "event_pacer.h"
#include "found_list_model.h"

#include <algorithm>

namespace tamrack {

namespace {
// Bytes compared between two looks at the clock: at the engine's speed, well under a millisecond.
// Each grant costs a call into the engine, and a grant that does not end on a whole block of
// positions has its edges compared one by one: with a clock every 256 KiB, a 2 GiB search made
// about 65,000 grants, now about 4,000.
constexpr std::uint64_t BytesComparedPerClock = 1 << 21;
// Grants are whole blocks of the engine's positions where they can be.
constexpr std::uint64_t GrantBlock = 64;
// Storing a hit (its offset and bytes, in memory touched for the first time) costs about as much
// as comparing this many positions.
constexpr std::uint64_t HitCost = 256;
constexpr std::uint64_t SmallestGrant = 64;
constexpr std::uint64_t FirstGrant = 4096;
} // namespace

WindowScanSink::WindowScanSink(const std::int16_t& searching, FoundListModel& list,
                               std::size_t patternLength, EventPacer& pacer)
    : m_searching(searching), m_list(list), m_pacer(pacer),
      m_positionsPerClock(std::max<std::uint64_t>(
          SmallestGrant, BytesComparedPerClock / std::max<std::size_t>(patternLength, 1))),
      m_grantCap(std::min(FirstGrant, m_positionsPerClock)) {}

std::uint64_t WindowScanSink::yield(std::uint64_t wanted) {
    if (m_failure) {
        return 0;
    }
    // Fewer positions left than a block: they would be a grant of their own, compared one by
    // one; the clock is read instead, as when none are left.
    if (m_positionsBeforeClock < GrantBlock) {
        if (m_pacer.isDue()) {
            publishRows();
            m_pacer.runEvents();
        }
        m_positionsBeforeClock = m_positionsPerClock;
    }
    if (m_searching == 0) {
        return 0;
    }
    if (m_hitsInGrant == 0) {
        // The last grant brought no hit: let the next one be larger.
        m_grantCap = std::min(m_grantCap * 2, m_positionsPerClock);
    }
    m_hitsInGrant = 0;
    std::uint64_t granted = std::min({wanted, m_positionsBeforeClock, m_grantCap});
    if (granted < wanted && granted > GrantBlock) {
        granted -= granted % GrantBlock;
    }
    m_positionsBeforeClock -= granted;
    m_lastGrant = granted;
    return granted;
}

void WindowScanSink::publishRows() {
    m_list.publish();
}

void WindowScanSink::report(const HitBatch& batch) {
    if (m_failure) {
        return;
    }
    const std::span<const std::uint64_t> hitOffsets = batch.hits;
    m_failure = m_list.append(batch);
    const std::uint64_t cost = hitOffsets.size() * HitCost;
    m_positionsBeforeClock -= std::min(m_positionsBeforeClock, cost);
    // Size the next grants so that comparing them and storing their hits, at the density of hits
    // just seen, costs no more than one clock's worth of positions.
    m_hitsInGrant += hitOffsets.size();
    m_grantCap = std::max(SmallestGrant, m_positionsPerClock * m_lastGrant /
                                             (m_lastGrant + m_hitsInGrant * HitCost));
}

} // namespace tamrack
