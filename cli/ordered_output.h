#pragma once

#include "file_scan.h"

#include "shared/failure.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamrack::cli {

// Hands the output of files searched in parallel to one writer in the order of the files, so
// the output is exactly that of a search of one file after the other, and a file's lines are
// never mixed with another's.
//
// Each file has a number, its place in that order. Its searcher hands its output over in
// blocks as it goes; the writer takes the blocks of the lowest unfinished file (the head) as
// they come, then its outcome, then moves on. Memory stays bounded: the files after the head
// together hold at most `budget` bytes (a searcher that would pass it waits for the writer),
// the head at most `budget` of its own, and no file more than `maxAhead` places after the head
// is started. A file with millions of lines thus streams through while it is the head,
// instead of being held whole.
//
// The writer is woken when there is enough for it to do (a few dozen files, some tens of KB), when
// a searcher waits for room, and when the walk has ended; what is less waits for it at most 10 ms.
class OrderedOutput {
public:
    // What the writer does with what it takes, in order.
    class Writer {
    public:
        virtual ~Writer() = default;
        virtual void output(std::string_view bytes) = 0;
        virtual void finished(FileOutcome& outcome) = 0;
    };

    OrderedOutput(std::size_t budget, std::size_t maxAhead);

    // A searcher waits here before starting file `number`; false when the run was cancelled.
    bool waitToStart(std::uint64_t number);
    // Hands over a block of file `number`'s output. Returns nothing, or after cancel() the
    // failure that ended the run.
    std::optional<Failure> write(std::uint64_t number, std::string_view bytes);
    // File `number`'s output begins with a group of context rows (see ContextPrinter): the
    // writer puts "--" before it when an earlier file printed groups.
    void markGroup(std::uint64_t number);
    void finish(std::uint64_t number, FileOutcome outcome);
    // There are `count` files in all.
    void setCount(std::uint64_t count);
    // Ends the run because of `why` (the first reason given stays): every waiting searcher is
    // released, and write() fails with it from now on.
    void cancel(Failure why);
    bool cancelled() const;
    // Why the run was cancelled; nothing while it was not.
    std::optional<Failure> cancelReason() const;
    // What the files after the head hold now; never much more than the budget.
    std::size_t heldAfterHead() const;

    // The writer's loop: returns when every file has been written, or after cancel() (which
    // the writer may call itself). Exceptions from `writer` end the loop and pass on (call
    // cancel() then).
    void run(Writer& writer);

private:
    struct Slot {
        std::deque<std::string> blocks;
        std::size_t held = 0;
        bool finished = false;
        bool group = false;
        bool started = false; // the writer has taken something of it
        FileOutcome outcome;
    };
    Slot& slot(std::uint64_t number); // with the lock held
    // Wakes the writer when it waits for something to do (with the lock held, which it lets go
    // of while it wakes it).
    void wakeWriter(std::unique_lock<std::mutex>& lock);

    // Blocks whose bytes have been written, kept with their memory for the next ones: fresh
    // memory for every block would cost a page fault per page it fills.
    std::vector<std::string> m_spare;

    const std::size_t m_budget;
    const std::size_t m_maxAhead;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Slot> m_slots; // m_slots[0] is the head's
    // The head's number: changed by the writer alone, with the lock held; read without the lock
    // by a searcher that asks whether it may start.
    std::atomic<std::uint64_t> m_head{0};
    std::uint64_t m_count = UINT64_MAX;
    std::size_t m_heldAfterHead = 0;
    std::optional<Failure> m_cancelReason; // set: the run is cancelled
    bool m_groupWritten = false;
    bool m_writerWaiting = false;
    // Whether the run is cancelled, for a look without the lock.
    std::atomic<bool> m_cancelledNow{false};
    std::uint64_t m_finishedSinceWake = 0;
};

} // namespace tamrack::cli
