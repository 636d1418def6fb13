#pragma once

#include "output_buffer.h"
#include "search/chunked_scan.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamrack::cli {

// Prints every hit as its match line, each on its own line after an optional prefix (the
// file's name and ":" when several files are searched).
class HitPrinter : public ChunkHitSink {
public:
    HitPrinter(OutputBuffer& out, std::string prefix, std::size_t runLength);

    void report(const HitBatch& batch) override;

private:
    OutputBuffer& m_out;
    std::string m_prefix;
    std::size_t m_linesPerReserve; // lines formatted per request for room in the buffer
};

} // namespace tamrack::cli
