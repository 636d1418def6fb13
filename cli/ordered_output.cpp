#include "ordered_output.h"

#include <chrono>
#include <exception>

namespace tamrack::cli {

namespace {

// The writer is woken when it has this much to do, not at every file: on a tree of small files a
// wake-up per file was a third of a system call per file, and the searchers run well ahead of
// the writer anyway (see the budget). Whatever is less still goes out within WriterPatience.
constexpr std::uint64_t WakeAfterFiles = 32;
constexpr std::size_t WakeAfterBytes = std::size_t{64} << 10;
constexpr auto WriterPatience = std::chrono::milliseconds(10);
// Files one turn of the writer may take, so that it makes room for the searchers now and then.
constexpr std::size_t MostFilesPerTurn = 64;

} // namespace

OrderedOutput::OrderedOutput(std::size_t budget, std::size_t maxAhead)
    : m_budget(budget), m_maxAhead(maxAhead) {}

OrderedOutput::Slot& OrderedOutput::slot(std::uint64_t number) {
    const auto index = static_cast<std::size_t>(number - m_head);
    if (m_slots.size() <= index) {
        m_slots.resize(index + 1);
    }
    return m_slots[index];
}

bool OrderedOutput::waitToStart(std::uint64_t number) {
    // Nearly always far from the limit: then the lock is not needed.
    if (m_cancelledNow.load(std::memory_order_acquire)) {
        return false;
    }
    if (number < m_head + m_maxAhead) {
        return true;
    }
    std::unique_lock lock(m_mutex);
    const auto mayStart = [&] { return m_cancelReason || number < m_head + m_maxAhead; };
    if (!mayStart()) {
        // Only the writer makes room: it must not sit out its patience first.
        wakeWriter(lock);
        m_changed.wait(lock, mayStart);
    }
    return !m_cancelReason;
}

void OrderedOutput::wakeWriter(std::unique_lock<std::mutex>& lock) {
    if (m_writerWaiting) {
        m_writerWaiting = false;
        lock.unlock();
        m_changed.notify_all();
        lock.lock();
    }
}

std::optional<Failure> OrderedOutput::write(std::uint64_t number, std::string_view bytes) {
    std::unique_lock lock(m_mutex);
    if (bytes.empty()) {
        return m_cancelReason;
    }
    // A block always goes in when nothing is held, so a block larger than the budget passes.
    const auto hasRoom = [&] {
        if (m_cancelReason) {
            return true;
        }
        if (number == m_head) {
            return m_slots.empty() || m_slots.front().held == 0 ||
                   m_slots.front().held + bytes.size() <= m_budget;
        }
        return m_heldAfterHead == 0 || m_heldAfterHead + bytes.size() <= m_budget;
    };
    if (!hasRoom()) {
        wakeWriter(lock);
        m_changed.wait(lock, hasRoom);
    }
    if (m_cancelReason) {
        return m_cancelReason;
    }
    Slot& target = slot(number);
    std::string block;
    if (!m_spare.empty()) {
        block = std::move(m_spare.back());
        m_spare.pop_back();
    }
    block.assign(bytes);
    target.blocks.push_back(std::move(block));
    target.held += bytes.size();
    if (number != m_head) {
        // Nobody waits for the blocks of a file after the head (the writer takes the head's
        // alone).
        m_heldAfterHead += bytes.size();
    } else if (target.held >= WakeAfterBytes || m_count != UINT64_MAX) {
        wakeWriter(lock);
    }
    return std::nullopt;
}

void OrderedOutput::markGroup(std::uint64_t number) {
    const std::lock_guard lock(m_mutex);
    slot(number).group = true;
}

void OrderedOutput::finish(std::uint64_t number, FileOutcome outcome) {
    std::unique_lock lock(m_mutex);
    Slot& target = slot(number);
    target.finished = true;
    target.outcome = std::move(outcome);
    ++m_finishedSinceWake;
    // The writer looks at a file after the head when it becomes the head. Once the walk has
    // ended, every file is among the last, and the run ends when the writer is done.
    if (number == m_head && (m_finishedSinceWake >= WakeAfterFiles || m_count != UINT64_MAX)) {
        wakeWriter(lock);
    }
}

void OrderedOutput::setCount(std::uint64_t count) {
    {
        const std::lock_guard lock(m_mutex);
        m_count = count;
    }
    m_changed.notify_all();
}

void OrderedOutput::cancel(Failure why) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_cancelReason) {
            m_cancelReason = std::move(why);
            m_cancelledNow.store(true, std::memory_order_release);
        }
    }
    m_changed.notify_all();
}

bool OrderedOutput::cancelled() const {
    return m_cancelledNow.load(std::memory_order_acquire);
}

std::optional<Failure> OrderedOutput::cancelReason() const {
    const std::lock_guard lock(m_mutex);
    return m_cancelReason;
}

std::size_t OrderedOutput::heldAfterHead() const {
    const std::lock_guard lock(m_mutex);
    return m_heldAfterHead;
}

void OrderedOutput::run(Writer& writer) {
    // What one turn of the writer takes: the head's blocks and, while the head is finished, the
    // files after it that are finished too, and the blocks of the first one that is not. Their
    // slots stay where they are until the turn ends (only the writer removes slots), so they
    // are used without the lock while their bytes are written.
    struct Taken {
        Slot* slot;
        std::deque<std::string> blocks;
        bool separate;
        bool finished;
    };
    std::vector<Taken> turn;
    std::unique_lock lock(m_mutex);
    for (;;) {
        while (!(
            m_cancelReason || m_head == m_count ||
            (!m_slots.empty() && (!m_slots.front().blocks.empty() || m_slots.front().finished)))) {
            m_writerWaiting = true;
            m_changed.wait_for(lock, WriterPatience);
            m_writerWaiting = false;
        }
        m_finishedSinceWake = 0;
        if (m_cancelReason || m_head == m_count) {
            return;
        }
        turn.clear();
        for (Slot& slot : m_slots) {
            if (slot.blocks.empty() && !slot.finished) {
                break; // nothing of it yet
            }
            Taken taken{&slot, {}, !slot.started && slot.group && m_groupWritten, slot.finished};
            taken.blocks.swap(slot.blocks);
            slot.started = true;
            m_groupWritten = m_groupWritten || slot.group;
            turn.push_back(std::move(taken));
            if (!slot.finished || turn.size() == MostFilesPerTurn) {
                break;
            }
        }
        lock.unlock();
        std::size_t done = 0; // files of the turn written whole
        std::exception_ptr failure;
        try {
            for (Taken& taken : turn) {
                if (taken.separate) {
                    writer.output("--\n");
                }
                for (const std::string& block : taken.blocks) {
                    writer.output(block);
                }
                if (taken.finished) {
                    writer.finished(taken.slot->outcome);
                }
                ++done;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        for (std::size_t i = 0; i < done; ++i) {
            Taken& taken = turn[i];
            for (std::string& block : taken.blocks) {
                taken.slot->held -= block.size();
                // As many as the budget can hold at once are worth keeping.
                if (m_spare.size() < 64) {
                    block.clear();
                    m_spare.push_back(std::move(block));
                }
            }
            if (taken.finished) {
                m_slots.pop_front();
                ++m_head;
                // The new head's blocks no longer count against the files after it.
                if (!m_slots.empty()) {
                    m_heldAfterHead -= m_slots.front().held;
                }
            }
        }
        m_changed.notify_all();
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

} // namespace tamrack::cli
