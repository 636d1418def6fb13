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
    const std::size_t runLength = pattern.size();
    if (runLength == 0) {
        return true;
    }
    const std::size_t capacity = runLength - 1 + m_chunkSize;
    if (m_buffer.size() < capacity) {
        m_buffer.resize(capacity);
    }
    std::uint8_t* const buffer = m_buffer.data();
    PieceSink pieceSink(sink, runLength);

    std::uint64_t bufferOffset = 0; // file offset of buffer[0]
    std::size_t filled = 0;         // bytes of the file held in the buffer
    std::size_t nextStart = 0;      // first start position in the buffer not yet scanned
    for (;;) {
        if (filled == capacity) {
            // Every position before nextStart is done; what remains are the L-1 bytes that the
            // next run may still begin in.
            std::memmove(buffer, buffer + nextStart, filled - nextStart);
            bufferOffset += nextStart;
            filled -= nextStart;
            nextStart = 0;
        }
        const std::size_t got =
            source.read(buffer + filled, std::min(m_chunkSize, capacity - filled));
        if (got == 0) {
            return true;
        }
        filled += got;
        if (filled >= runLength) {
            const std::span<const std::uint8_t> window(buffer + nextStart, filled - nextStart);
            pieceSink.setWindow(bufferOffset + nextStart, window);
            ScanNibbles(window, pattern, bits, pieceSink);
            if (pieceSink.stopped()) {
                return false;
            }
            nextStart = filled - runLength + 1;
        }
    }
}

bool ScanChunks(ByteSource& source, const NibblePattern& pattern, BitChoice bits,
                std::size_t chunkSize, ChunkHitSink& sink) {
    ChunkedScanner scanner(chunkSize);
    return scanner.scan(source, pattern, bits, sink);
}

} // namespace tamrack
