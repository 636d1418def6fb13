/*
 * Turns the scan's pieces and hits into match lines followed by hexdump context rows, keeping only
 * the bytes it may still print. piece() is called with each piece before that piece's hits. It
 * moves the previous piece's tail into m_history, keeps the new tail, grows the open group's bytes
 * and prints the rows no later hit can reach. report() either merges each hit into the open group
 * or closes that group and opens a new one, printing finished rows before the hit's match line.
 * finish() prints what is left of the group, clipped to the bytes actually read.
 */
#include "context_printer.h"

#include "search/match_line.h"

#include <algorithm>
#include <cstring>

namespace tamrack::cli {

namespace {

constexpr std::uint64_t RowLength = 16;
constexpr const char* HighlightOn = "\x1b[01;31m";
constexpr const char* HighlightOff = "\x1b[m";
constexpr const char* Digits = "0123456789ABCDEF";

// Start of the 16-byte row holding the offset: 37 gives 32.
std::uint64_t rowOf(std::uint64_t offset) {
    return offset - offset % RowLength;
}

std::uint64_t saturatingSubtract(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// Keeps the last `keep` bytes of `bytes` appended to `into`.
void keepLast(std::vector<std::uint8_t>& into, std::span<const std::uint8_t> bytes,
              std::size_t keep) {
    // With keep 5, four held bytes plus three new make seven, and the two oldest are erased; a
    // span of five or more simply replaces what was held.
    if (bytes.size() >= keep) {
        into.assign(bytes.end() - static_cast<std::ptrdiff_t>(keep), bytes.end());
        return;
    }
    into.insert(into.end(), bytes.begin(), bytes.end());
    if (into.size() > keep) {
        into.erase(into.begin(), into.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

} // namespace

std::string FormatHexdumpRow(std::uint64_t rowStart, std::uint64_t from,
                             std::span<const std::uint8_t> bytes, bool color,
                             const std::function<bool(std::uint64_t)>& highlighted) {
    std::string row;
    // The offset in at least eight digits, as hexdump tools print it; more when it needs them.
    int digits = 8;
    // An offset of 2^32 leaves 1 after the shift by 32, so it gets nine digits; the loop stops at
    // 16 digits, where every 64-bit value fits.
    while (digits < 16 && (rowStart >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        row += Digits[(rowStart >> (4 * i)) & 0xF];
    }
    row += "  ";
    // Only the bytes in [from, from + bytes.size()) are printed; the rest stay blank so the
    // columns line up with full rows.
    const auto shown = [&](std::uint64_t i) {
        return rowStart + i >= from && rowStart + i < from + bytes.size();
    };
    const auto byteAt = [&](std::uint64_t i) {
        return bytes[static_cast<std::size_t>(rowStart + i - from)];
    };
    for (std::uint64_t i = 0; i < RowLength; ++i) {
        // An extra space splits the hex column into two halves of eight.
        if (i == 8) {
            row += ' ';
        }
        if (!shown(i)) {
            row += "   ";
            continue;
        }
        // The colour codes wrap only the two hex digits, not the space after them.
        const bool lit = color && highlighted(rowStart + i);
        if (lit) {
            row += HighlightOn;
        }
        row += Digits[byteAt(i) >> 4];
        row += Digits[byteAt(i) & 0xF];
        if (lit) {
            row += HighlightOff;
        }
        row += ' ';
    }
    row += " |";
    for (std::uint64_t i = 0; i < RowLength; ++i) {
        if (!shown(i)) {
            row += ' ';
            continue;
        }
        const std::uint8_t byte = byteAt(i);
        const bool lit = color && highlighted(rowStart + i);
        if (lit) {
            row += HighlightOn;
        }
        // Bytes outside printable ASCII, 0x20 to 0x7E, show as '.'.
        row += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
        if (lit) {
            row += HighlightOff;
        }
    }
    row += "|\n";
    return row;
}

// m_longestLine is what each match line reserves: prefix, offset, separator, room for the run and
// the '\n' written after it.
ContextPrinter::ContextPrinter(OutputBuffer& out, Settings settings)
    : m_out(out), m_settings(std::move(settings)), m_keep(m_settings.before + m_settings.runLength),
      m_longestLine(m_settings.prefix.size() + MaxOffsetDigits + MatchLineSeparatorLength +
                    2 * m_settings.runLength + 1) {}

void ContextPrinter::piece(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // The end of the previous piece becomes history: the next hits may start up to L-1 bytes
    // before this piece, and their context goes `before` bytes further back.
    keepLast(m_history, m_lastTail, m_keep);
    m_historyEnd = offset;
    m_lastTail.clear();
    keepLast(m_lastTail, bytes, m_keep);
    m_seenEnd = offset + bytes.size();
    if (!m_groupOpen) {
        return;
    }
    // Every hit that starts before offset - (L-1) has been reported, so no later hit's context
    // reaches back before this limit: the rows that end there are final.
    printRowsUpTo(saturatingSubtract(offset + 1, m_settings.runLength + m_settings.before), false);
    // known is where the group's held bytes stop. With known 100, group end 130 and a 64-byte
    // piece at 100, 30 bytes are added.
    const std::uint64_t known = m_printed + (m_group.size() - m_groupHead);
    if (known < m_groupEnd && known >= offset) {
        const std::uint64_t end = std::min(m_groupEnd, m_seenEnd);
        const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(known - offset);
        m_group.insert(m_group.end(), first, first + static_cast<std::ptrdiff_t>(end - known));
    }
}

std::uint8_t ContextPrinter::byteAt(std::uint64_t offset, const HitBatch& batch) const {
    // Offsets before the batch window come from m_history, whose last byte is at m_historyEnd - 1:
    // with 12 bytes ending at 100, offset 95 is index 7.
    if (offset >= batch.windowOffset) {
        return batch.window[static_cast<std::size_t>(offset - batch.windowOffset)];
    }
    return m_history[static_cast<std::size_t>(m_history.size() - (m_historyEnd - offset))];
}

void ContextPrinter::appendFromBatch(std::uint64_t end, const HitBatch& batch) {
    // Bytes past m_seenEnd are not read yet; piece() appends them when they arrive.
    end = std::min(end, m_seenEnd);
    for (std::uint64_t offset = m_printed + (m_group.size() - m_groupHead); offset < end;
         ++offset) {
        m_group.push_back(byteAt(offset, batch));
    }
}

void ContextPrinter::report(const HitBatch& batch) {
    const std::size_t runLength = batch.runLength;
    for (std::size_t i = 0; i < batch.hits.size(); ++i) {
        const std::uint64_t start = batch.fileOffset(i);
        const std::uint64_t contextStart = saturatingSubtract(start, m_settings.before);
        // contextEnd may lie past the file's end; finish() clips it to m_seenEnd.
        const std::uint64_t contextEnd = start + runLength + m_settings.after;
        // Contexts that only touch merge as well (contextStart equal to m_groupEnd). m_groupEnd is
        // replaced rather than maxed, which relies on hits arriving in order of start.
        if (m_groupOpen && contextStart <= m_groupEnd) {
            appendFromBatch(contextEnd, batch);
            m_groupEnd = contextEnd;
            // The rows wholly before this run's context belong to the runs before it only.
            printRowsUpTo(contextStart, false);
        } else {
            if (m_groupOpen) {
                closeGroup();
            }
            // "--" separates groups within this file; before the file's first group, the callback
            // decides what to print.
            if (m_anyGroup) {
                m_out.append("--\n");
            } else if (m_settings.beforeFirstGroup) {
                m_settings.beforeFirstGroup(m_out);
            }
            m_anyGroup = true;
            m_groupOpen = true;
            // The first row may start before contextStart; the bytes before it are left blank.
            m_printed = contextStart;
            m_groupEnd = contextEnd;
            m_group.clear();
            m_groupHead = 0;
            m_runs.clear();
            appendFromBatch(contextEnd, batch);
        }
        // Adjacent or overlapping runs merge: [10,14) and a hit at 12 with L 4 make [10,16).
        if (m_runs.empty() || m_runs.back().second < start) {
            m_runs.emplace_back(start, start + runLength);
        } else {
            m_runs.back().second = start + runLength;
        }
        char* out = m_out.reserve(m_longestLine);
        std::memcpy(out, m_settings.prefix.data(), m_settings.prefix.size());
        out = WriteMatchLine(out + m_settings.prefix.size(), start, batch.run(i));
        *out++ = '\n';
        m_out.commit(out);
    }
}

void ContextPrinter::finish(bool failed) {
    // A failed file's open group is dropped without its remaining rows.
    if (!failed && m_groupOpen) {
        m_groupEnd = std::min(m_groupEnd, m_seenEnd);
        closeGroup();
    }
}

void ContextPrinter::closeGroup() {
    printRowsUpTo(m_groupEnd, true);
    m_groupOpen = false;
}

void ContextPrinter::printRowsUpTo(std::uint64_t limit, bool wholeGroup) {
    // A row is printed whole or not at all: one that the group may still grow into waits.
    while (m_printed < m_groupEnd) {
        const std::uint64_t rowStart = rowOf(m_printed);
        const std::uint64_t rowEnd = std::min(rowStart + RowLength, m_groupEnd);
        // Mid-group, a row must reach its full 16 bytes by limit; on close, the group's last,
        // shorter row only has to end by limit.
        if ((wholeGroup ? rowEnd : rowStart + RowLength) > limit) {
            return;
        }
        writeRow(m_printed, rowEnd);
        m_groupHead += static_cast<std::size_t>(rowEnd - m_printed);
        m_printed = rowEnd;
        // Compacting only past 4096 printed bytes, and once they are over half the vector, keeps
        // the erasing amortised.
        if (m_groupHead > 4096 && m_groupHead * 2 > m_group.size()) {
            m_group.erase(m_group.begin(),
                          m_group.begin() + static_cast<std::ptrdiff_t>(m_groupHead));
            m_groupHead = 0;
        }
        // Runs that end by m_printed can colour no later row.
        while (!m_runs.empty() && m_runs.front().second <= m_printed) {
            m_runs.pop_front();
        }
    }
}

void ContextPrinter::writeRow(std::uint64_t from, std::uint64_t to) {
    const auto bytes = std::span(m_group).subspan(m_groupHead, static_cast<std::size_t>(to - from));
    // Each byte is checked linearly against the merged runs.
    const auto highlighted = [&](std::uint64_t offset) {
        return std::any_of(m_runs.begin(), m_runs.end(), [&](const auto& run) {
            return offset >= run.first && offset < run.second;
        });
    };
    m_out.append(FormatHexdumpRow(rowOf(from), from, bytes, m_settings.color, highlighted));
}

} // namespace tamrack::cli
