#pragma once

#include "search/chunked_scan.h"
#include "shared/failure.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tamrack {

class EventPacer;
class FoundListModel;

// The two calls the main window hands a scan.
//
// The yield lets pending window events run, then answers whether the search goes on. Events
// run only when about 10 ms have passed since they last did, so the scan costs next to nothing
// per position while the window never waits more than ~10 ms; answering for a whole grant of
// positions at once is the same as answering each of them in turn with no events between.
// The report stores each hit in the list; new rows reach the view every time events run. A list
// that can take no more (full, or out of memory) ends the scan at the next yield, and its
// failure waits in failure() for the window to report.

class WindowScanSink : public ChunkHitSink {
public:
    // `searching` is the window's stop flag, read after events have run; `pacer` runs the
    // window's pending events.
    WindowScanSink(const std::int16_t& searching, FoundListModel& list, std::size_t patternLength,
                   EventPacer& pacer);

    std::uint64_t yield(std::uint64_t wanted) override;
    void report(const HitBatch& batch) override;
    // Announces the rows stored since the last announcement to the list's views: the one caller
    // of the list's publish(). Called here before events run, and by whoever ran the scan once
    // it has ended, however it ended.
    void publishRows();
    // Why the list took no more hits; nothing while it took them all.
    const std::optional<Failure>& failure() const { return m_failure; }

private:
    const std::int16_t& m_searching;
    FoundListModel& m_list;
    EventPacer& m_pacer;
    // How many positions may pass before the clock is read again: small enough that even a slow
    // comparison (a long pattern on bytes that nearly match everywhere) returns to the clock
    // within a millisecond or two. Each hit stored uses up HitCost of them, as storing a hit
    // costs far more than comparing a position.
    std::uint64_t m_positionsPerClock;
    std::uint64_t m_positionsBeforeClock = 0;
    // The largest grant. It starts small, doubles after a grant without hits and shrinks to
    // the density of hits seen, so that a grant of nothing but hits cannot hold the window up.
    std::uint64_t m_grantCap;
    std::uint64_t m_lastGrant = 0;
    std::uint64_t m_hitsInGrant = 1; // the first grant keeps the starting cap
    std::optional<Failure> m_failure;
};

} // namespace tamrack
