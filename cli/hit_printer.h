#pragma once

#include "output_buffer.h"
#include "search/chunked_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamrack::cli {

// Prints every hit as its match line, each on its own line after an optional prefix (the
// file's name and ":" when several files are searched), and counts them.
class HitPrinter : public ChunkHitSink {
public:
    HitPrinter(OutputBuffer& out, std::string prefix, std::size_t runLength);

    void report(const HitBatch& batch) override;
    std::uint64_t hitCount() const { return m_hitCount; }

private:
    OutputBuffer& m_out;
    std::string m_prefix;
    std::size_t m_linesPerReserve; // lines formatted per request for room in the buffer
    std::uint64_t m_hitCount = 0;
};

// Only counts the hits.
class HitCounter : public ChunkHitSink {
public:
    void report(const HitBatch& batch) override { m_hitCount += batch.hits.size(); }
    std::uint64_t hitCount() const { return m_hitCount; }

private:
    std::uint64_t m_hitCount = 0;
};

} // namespace tamrack::cli
