#pragma once

#include "nibble_pattern.h"
#include "nibble_scan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamrack {

// Where the bytes of one searched file come from, in file order.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads at most `maxBytes` (>= 1) bytes into `into` and returns how many; 0 means the end.
    // A failure is thrown; the scan then ends with it.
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

// The calls through which a chunked scan talks to whoever runs it: the same contract as
// ScanSink (a yield before start positions, granting how many may be taken; hits reported only
// after the yield that covered them), with hits given their place in the file, and the file's
// start, its bytes and its end shown too, for a sink that prints more than the hits.
class ChunkHitSink {
public:
    virtual ~ChunkHitSink() = default;
    // Once, as the scan starts, before anything is read.
    virtual void begin() {}
    // Every piece just read, in file order, before any hit in it is reported: `bytes` are the
    // file's from `offset` on, valid only during the call.
    virtual void piece(std::uint64_t /*offset*/, std::span<const std::uint8_t> /*bytes*/) {}
    // Answering 0 ends the whole scan: nothing more is compared, and nothing more is read.
    // By default every start position is granted, for a sink that never stops a scan.
    virtual std::uint64_t yield(std::uint64_t wanted) { return wanted; }
    // Called with every hit exactly once, in ascending file offset order over all calls. Ends
    // nothing itself: a sink that cannot take a batch (its list is full, its output failed)
    // keeps why, takes nothing more, and answers 0 at its next yield. The scan may still read
    // the next piece before that yield, so whoever runs the scan asks the sink first.
    virtual void report(const HitBatch& batch) = 0;
    // Once, as the scan ends: `failed` when it ends with a throw (which goes on after this
    // call), false when the source ran out or a yield ended it.
    virtual void finish(bool /*failed*/) {}
};

// Bytes read and scanned per step: small enough that a piece is still in the processor's
// cache when it is scanned right after the read copied it there, large enough that a read call
// costs nothing next to its copy. (Measured by bench/run_scan_bench.sh; 256 KiB to 1 MiB were
// fastest, 4 MiB and more fell out of the cache.)
inline constexpr std::size_t DefaultChunkSize = std::size_t{512} << 10;

// Scans a file piece by piece through one buffer that it keeps, so a caller that scans many
// files touches fresh memory only once. The last L-1 bytes of what has been read are carried in
// front of the next piece, so a run that straddles two pieces is found once, and the hits are
// exactly those of ScanNibbles over the whole file at once. Memory: L-1 + chunkSize bytes.
//
// Each piece is read when the one before it has been scanned, on the same thread: reading the
// next piece on a second core while this one is scanned was measured, on the 2-core machines this
// project is built on, to take twice as long over a cached file (each piece then crossed from the
// core that copied it to the core that scans it, and each hand-over woke a thread), and the
// kernel's own read-ahead already overlaps a disk's reads with the scan.
class ChunkedScanner {
public:
    explicit ChunkedScanner(std::size_t chunkSize = DefaultChunkSize);

    // Scans everything `source` gives, reading at most chunkSize bytes at a time. Returns false
    // when the sink's yield ended the scan, true when the source ran out. A source shorter than
    // the pattern, and an empty pattern, give no hits. The sink's begin comes first and its
    // finish last, whichever way the scan ends.
    bool scan(ByteSource& source, const NibblePattern& pattern, BitChoice bits, ChunkHitSink& sink);

private:
    bool scanPieces(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                    ChunkHitSink& sink);

    std::size_t m_chunkSize;
    std::vector<std::uint8_t> m_buffer;
};

// One scan with a scanner of its own.
bool ScanChunks(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                std::size_t chunkSize, ChunkHitSink& sink);

} // namespace tamrack
