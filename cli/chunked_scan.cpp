#include "chunked_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tamrack::cli {

namespace {

// Lets the engine run to the end of each piece and passes its hits on with their place in the
// file. Nobody stops a command-line scan, so every yield grants all that is wanted.
class WindowSink : public ScanSink {
public:
    WindowSink(ChunkHitSink& sink, std::size_t runLength) : m_sink(sink) {
        m_batch.runLength = runLength;
    }

    void setWindow(std::uint64_t windowOffset, std::span<const std::uint8_t> window) {
        m_batch.windowOffset = windowOffset;
        m_batch.window = window;
    }

    std::uint64_t yield(std::uint64_t wanted) override { return wanted; }

    void report(std::span<const std::uint64_t> hitOffsets) override {
        m_batch.hits = hitOffsets;
        m_sink.report(m_batch);
    }

private:
    ChunkHitSink& m_sink;
    HitBatch m_batch;
};

} // namespace

void ScanChunks(ByteReader& reader, const NibblePattern& pattern, BitChoice bits,
                std::size_t chunkSize, ChunkHitSink& sink) {
    const std::size_t runLength = pattern.size();
    if (runLength == 0) {
        return;
    }
    chunkSize = std::max<std::size_t>(chunkSize, 1);
    std::vector<std::uint8_t> buffer(runLength - 1 + chunkSize);
    WindowSink windowSink(sink, runLength);

    std::uint64_t bufferOffset = 0; // file offset of buffer[0]
    std::size_t filled = 0;         // bytes of the file held in the buffer
    std::size_t nextStart = 0;      // first start position in the buffer not yet scanned
    for (;;) {
        if (filled == buffer.size()) {
            // Every position before nextStart is done; what remains are the L-1 bytes that the
            // next run may still begin in.
            std::memmove(buffer.data(), buffer.data() + nextStart, filled - nextStart);
            bufferOffset += nextStart;
            filled -= nextStart;
            nextStart = 0;
        }
        const std::size_t got =
            reader.read(buffer.data() + filled, std::min(chunkSize, buffer.size() - filled));
        if (got == 0) {
            return;
        }
        filled += got;
        if (filled >= runLength) {
            const std::span<const std::uint8_t> window(buffer.data() + nextStart,
                                                       filled - nextStart);
            windowSink.setWindow(bufferOffset + nextStart, window);
            ScanNibbles(window, pattern, bits, windowSink);
            nextStart = filled - runLength + 1;
        }
    }
}

} // namespace tamrack::cli
