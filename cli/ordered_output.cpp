#include "ordered_output.h"

namespace tamrack::cli {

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
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_cancelReason || number < m_head + m_maxAhead; });
    return !m_cancelReason;
}

std::optional<Failure> OrderedOutput::write(std::uint64_t number, std::string_view bytes) {
    std::unique_lock lock(m_mutex);
    if (bytes.empty()) {
        return m_cancelReason;
    }
    // A block always goes in when nothing is held, so a block larger than the budget passes.
    m_changed.wait(lock, [&] {
        if (m_cancelReason) {
            return true;
        }
        if (number == m_head) {
            return m_slots.empty() || m_slots.front().held == 0 ||
                   m_slots.front().held + bytes.size() <= m_budget;
        }
        return m_heldAfterHead == 0 || m_heldAfterHead + bytes.size() <= m_budget;
    });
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
        // alone): no wake-up, which is a system call per file on a tree of small files.
        m_heldAfterHead += bytes.size();
        return std::nullopt;
    }
    lock.unlock();
    m_changed.notify_all();
    return std::nullopt;
}

void OrderedOutput::markGroup(std::uint64_t number) {
    const std::lock_guard lock(m_mutex);
    slot(number).group = true;
}

void OrderedOutput::finish(std::uint64_t number, FileOutcome outcome) {
    {
        const std::lock_guard lock(m_mutex);
        Slot& target = slot(number);
        target.finished = true;
        target.outcome = std::move(outcome);
        if (number != m_head) {
            return; // the writer looks at it when it becomes the head (see write)
        }
    }
    m_changed.notify_all();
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
        }
    }
    m_changed.notify_all();
}

bool OrderedOutput::cancelled() const {
    const std::lock_guard lock(m_mutex);
    return m_cancelReason.has_value();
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
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] {
            return m_cancelReason || m_head == m_count ||
                   (!m_slots.empty() &&
                    (!m_slots.front().blocks.empty() || m_slots.front().finished));
        });
        if (m_cancelReason || m_head == m_count) {
            return;
        }
        Slot& head = m_slots.front();
        std::deque<std::string> blocks;
        blocks.swap(head.blocks);
        const bool separate = !head.started && head.group && m_groupWritten;
        if (!blocks.empty() || head.finished) {
            head.started = true;
            m_groupWritten = m_groupWritten || head.group;
        }
        const bool finished = head.finished;
        lock.unlock();
        if (separate) {
            writer.output("--\n");
        }
        std::size_t written = 0;
        for (const std::string& block : blocks) {
            writer.output(block);
            written += block.size();
        }
        if (finished) {
            writer.finished(head.outcome);
        }
        lock.lock();
        head.held -= written;
        for (std::string& block : blocks) {
            // As many as the budget can hold at once are worth keeping.
            if (m_spare.size() < 64) {
                block.clear();
                m_spare.push_back(std::move(block));
            }
        }
        if (finished) {
            m_slots.pop_front();
            ++m_head;
            // The new head's blocks no longer count against the files after it.
            if (!m_slots.empty()) {
                m_heldAfterHead -= m_slots.front().held;
            }
        }
        m_changed.notify_all();
    }
}

} // namespace tamrack::cli
