#include "hit_printer.h"

#include "search/match_line.h"

#include <algorithm>

namespace tamrack::cli {

namespace {

// Lines are formatted in slices of about this many bytes: enough that asking the buffer for
// room costs nothing per line, little enough that the room left unused at the end of a block
// when the next slice does not fit is a small part of each write.
constexpr std::size_t SliceBytes = 16 * 1024;

} // namespace

HitPrinter::HitPrinter(OutputBuffer& out, std::string prefix, std::size_t runLength)
    : m_out(out), m_prefix(std::move(prefix)),
      m_linesPerReserve(
          std::max<std::size_t>(1, SliceBytes / MatchLinesRoom(1, m_prefix.size(), runLength))) {}

void HitPrinter::report(const HitBatch& batch) {
    std::span<const std::uint64_t> hits = batch.hits;
    while (!hits.empty()) {
        const std::size_t count = std::min(hits.size(), m_linesPerReserve);
        char* out = m_out.reserve(MatchLinesRoom(count, m_prefix.size(), batch.runLength));
        m_out.commit(WriteMatchLines(out, m_prefix, batch.windowOffset, batch.window,
                                     hits.first(count), batch.runLength));
        hits = hits.subspan(count);
    }
}

} // namespace tamrack::cli
