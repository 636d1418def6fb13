#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace tamrack {

// The bytes the user has selected, by file offset: from the byte where the selection started
// (its anchor) to the one it was extended to, in either direction, both included.
class ByteSelection {
public:
    // The first and the last selected byte; nothing while none is selected.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range() const {
        if (!m_anchor || !m_end) {
            return std::nullopt;
        }
        return std::pair{std::min(*m_anchor, *m_end), std::max(*m_anchor, *m_end)};
    }
    bool contains(std::uint64_t byteOffset) const {
        const auto bytes = range();
        return bytes && byteOffset >= bytes->first && byteOffset <= bytes->second;
    }
    bool hasAnchor() const { return m_anchor.has_value(); }

    void select(std::uint64_t anchor, std::uint64_t end) {
        m_anchor = anchor;
        m_end = end;
    }
    // Moves the end and keeps the anchor; only while there is an anchor.
    void extendTo(std::uint64_t byteOffset) {
        if (m_anchor) {
            m_end = byteOffset;
        }
    }
    void clear() {
        m_anchor.reset();
        m_end.reset();
    }

private:
    std::optional<std::uint64_t> m_anchor;
    std::optional<std::uint64_t> m_end;
};

} // namespace tamrack
