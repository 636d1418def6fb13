#include "hit_printer.h"

#include "search/match_line.h"

#include <cstring>

namespace tamrack::cli {

HitPrinter::HitPrinter(OutputBuffer& out, std::string prefix, std::size_t runLength)
    : m_out(out), m_prefix(std::move(prefix)),
      m_longestLine(m_prefix.size() + MaxOffsetDigits + MatchLineSeparatorLength + 2 * runLength +
                    1) {}

void HitPrinter::report(const HitBatch& batch) {
    // Room for the longest possible line is asked for once per line, so the buffer's check is
    // the only test per line besides the formatting itself.
    for (std::size_t i = 0; i < batch.hits.size(); ++i) {
        char* out = m_out.reserve(m_longestLine);
        if (!m_prefix.empty()) {
            std::memcpy(out, m_prefix.data(), m_prefix.size());
            out += m_prefix.size();
        }
        out = WriteMatchLine(out, batch.fileOffset(i), batch.run(i));
        *out++ = '\n';
        m_out.commit(out);
    }
    m_hitCount += batch.hits.size();
}

} // namespace tamrack::cli
