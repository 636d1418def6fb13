#include "chunked_scan.h"

#include <algorithm>
#include <cstring>

namespace tamrack {

namespace {

// Hands the engine's calls on to the chunk sink, with the hits' place in the file, and notes
// whether the sink ended the scan.
class PieceSink : public ScanSink {
public:
    PieceSink(ChunkHitSink& sink, std::size_t runLength) : m_sink(sink) {
        m_batch.runLength = runLength;
    }

    void setWindow(std::uint64_t windowOffset, std::span<const std::uint8_t> window) {
        m_batch.windowOffset = windowOffset;
        m_batch.window = window;
    }

    std::uint64_t yield(std::uint64_t wanted) override {
        const std::uint64_t granted = m_sink.yield(wanted);
        m_stopped = granted == 0;
        return granted;
    }

    void report(std::span<const std::uint64_t> hitOffsets) override {
        m_batch.hits = hitOffsets;
        m_sink.report(m_batch);
    }

    bool stopped() const { return m_stopped; }

private:
    ChunkHitSink& m_sink;
    HitBatch m_batch;
    bool m_stopped = false;
};

} // namespace

ChunkedScanner::ChunkedScanner(std::size_t chunkSize)
    : m_chunkSize(std::max<std::size_t>(chunkSize, 1)) {}

bool ChunkedScanner::scan(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                          ChunkHitSink& sink) {
    sink.begin();
    bool sourceRanOut = false;
    try {
        sourceRanOut = scanPieces(source, pattern, bits, sink);
    } catch (...) {
        sink.finish(true);
        throw;
    }
    sink.finish(false);
    return sourceRanOut;
}

bool ChunkedScanner::scanPieces(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                                ChunkHitSink& sink) {
    const std::size_t runLength = pattern.size();
    if (runLength == 0) {
        return true;
    }
    // Every piece lands after `keep` bytes: room for those of the piece before in which a run
    // may still begin.
    const std::size_t keep = runLength - 1;
    if (m_buffer.size() < keep + m_chunkSize) {
        m_buffer.resize(keep + m_chunkSize);
    }
    std::uint8_t* const buffer = m_buffer.data();
    PieceSink pieceSink(sink, runLength);

    std::size_t begin = keep;      // first start position not yet scanned
    std::uint64_t beginOffset = 0; // its file offset
    std::uint64_t readOffset = 0;  // of the piece just read
    std::size_t got = source.read(buffer + keep, m_chunkSize);
    while (got != 0) {
        sink.piece(readOffset, std::span<const std::uint8_t>(buffer + keep, got));
        readOffset += got;
        const std::size_t end = keep + got;
        if (end - begin >= runLength) {
            const std::span<const std::uint8_t> window(buffer + begin, end - begin);
            pieceSink.setWindow(beginOffset, window);
            ScanNibbles(window, pattern, bits, pieceSink);
            if (pieceSink.stopped()) {
                return false;
            }
            const std::size_t scannedTo = end - runLength + 1;
            beginOffset += scannedTo - begin;
            begin = scannedTo;
        }
        // What is left (fewer than L bytes: not a whole run) goes in front of the next piece.
        const std::size_t carry = end - begin;
        std::memmove(buffer + keep - carry, buffer + begin, carry);
        begin = keep - carry;
        got = source.read(buffer + keep, m_chunkSize);
    }
    return true;
}

bool ScanChunks(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                std::size_t chunkSize, ChunkHitSink& sink) {
    ChunkedScanner scanner(chunkSize);
    return scanner.scan(source, pattern, bits, sink);
}

} // namespace tamrack
