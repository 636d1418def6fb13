#pragma once

#include "output_buffer.h"
#include "search/chunked_scan.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tamrack::cli {

// Prints each hit's match line followed by the bytes around its run as hexdump rows of 16
// bytes (offset, bytes in hexadecimal, printable ASCII), from `before` bytes before the run to
// `after` bytes after it. Runs whose context touches or overlaps another's make one group: the
// group's match lines, each before the first row that shows its context, then its rows once
// each; groups are separated by a line "--".
//
// The printer sees every piece the scan reads, before that piece's hits, and keeps only what
// it still has to print: the last `before` + L bytes read and the unprinted part of the open
// group, so memory stays bounded however large the file or the group.
class ContextPrinter : public ChunkHitSink {
public:
    struct Settings {
        std::string prefix; // before each match line, as HitPrinter's
        std::size_t runLength = 0;
        std::size_t before = 0;
        std::size_t after = 0;
        bool color = false; // highlight the runs' bytes in the rows
        // Called before the file's first group is printed: a run over several files puts its
        // "--" between the groups of different files there.
        std::function<void(OutputBuffer&)> beforeFirstGroup;
    };

    ContextPrinter(OutputBuffer& out, Settings settings);

    void piece(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    void report(const HitBatch& batch) override;
    // The file has ended: prints the rest of the open group, unless the file failed.
    void finish(bool failed) override;

private:
    // A byte of the file that the printer still holds, for the batch being reported.
    std::uint8_t byteAt(std::uint64_t offset, const HitBatch& batch) const;
    void appendFromBatch(std::uint64_t end, const HitBatch& batch);
    // Prints the open group's rows that end at or before `limit` and before the group's end.
    void printRowsUpTo(std::uint64_t limit, bool wholeGroup);
    void closeGroup();
    void writeRow(std::uint64_t from, std::uint64_t to);

    OutputBuffer& m_out;
    Settings m_settings;
    std::size_t m_keep;        // bytes of history kept: before + L
    std::size_t m_longestLine; // of a match line with its prefix

    std::vector<std::uint8_t> m_history; // the bytes just before m_historyEnd
    std::uint64_t m_historyEnd = 0;
    std::vector<std::uint8_t> m_lastTail; // the end of the last piece read, up to m_seenEnd
    std::uint64_t m_seenEnd = 0;

    bool m_groupOpen = false;
    bool m_anyGroup = false;
    std::uint64_t m_groupEnd = 0; // may lie past the end of the file
    std::uint64_t m_printed = 0;  // rows are printed up to here
    // From m_groupHead on: the bytes from m_printed on, as far as they are known.
    std::vector<std::uint8_t> m_group;
    std::size_t m_groupHead = 0;
    std::deque<std::pair<std::uint64_t, std::uint64_t>> m_runs; // [start, end), merged
};

// One hexdump row: the bytes [from, to) of the row that starts at `rowStart` (a multiple of
// 16), the others blank; `highlighted(offset)` tells which bytes are coloured. For tests and
// the printer alike.
std::string FormatHexdumpRow(std::uint64_t rowStart, std::uint64_t from,
                             std::span<const std::uint8_t> bytes, bool color,
                             const std::function<bool(std::uint64_t)>& highlighted);

} // namespace tamrack::cli
