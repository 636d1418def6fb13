#pragma once

#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace tamrack::cli {

// Where the bytes of one searched file come from, in file order.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Reads at most `maxBytes` (>= 1) bytes into `into` and returns how many; 0 means the end of
    // the file. Throws FailureError when the read fails.
    virtual std::size_t read(std::uint8_t* into, std::size_t maxBytes) = 0;
};

// One batch of hits, in ascending order. Each hit is an index into `window`, a piece of the
// file whose first byte is at file offset `windowOffset`; the run of hit i is
// window[hits[i], hits[i] + runLength). The window is only valid during the call.
struct HitBatch {
    std::uint64_t windowOffset = 0;
    std::span<const std::uint8_t> window;
    std::span<const std::uint64_t> hits;
    std::size_t runLength = 0;

    std::uint64_t fileOffset(std::size_t i) const { return windowOffset + hits[i]; }
    std::span<const std::uint8_t> run(std::size_t i) const {
        return window.subspan(static_cast<std::size_t>(hits[i]), runLength);
    }
};

class ChunkHitSink {
public:
    virtual ~ChunkHitSink() = default;
    // Called with every hit of the file exactly once, in ascending file offset order over all
    // calls. May throw; the scan then ends with the exception.
    virtual void report(const HitBatch& batch) = 0;
};

// Scans everything `reader` gives, reading at most `chunkSize` bytes at a time. The last L-1
// bytes of what has been read are kept in front of the next chunk, so a run that straddles two
// chunks is found once, and the hits are exactly those of ScanNibbles over the whole file at
// once. Memory: one buffer of L-1 + chunkSize bytes. Offsets are 64-bit file offsets. A file
// shorter than the pattern, and an empty pattern, give no hits.
void ScanChunks(ByteReader& reader, const NibblePattern& pattern, BitChoice bits,
                std::size_t chunkSize, ChunkHitSink& sink);

} // namespace tamrack::cli
