#include "search/chunked_scan.h"

#include "search/match_line.h"
#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tamrack {
namespace {

// Serves a buffer like a file. Reads give at most `shortRead` bytes when that is set, as a
// pipe does, and the largest request is remembered to check the memory bound. `failAt` makes
// the read of the piece starting at that offset fail.
class MemoryReader : public ByteSource {
public:
    explicit MemoryReader(const std::vector<std::uint8_t>& bytes, std::size_t shortRead = 0)
        : m_bytes(bytes), m_shortRead(shortRead) {}

    std::size_t read(std::uint8_t* into, std::size_t maxBytes) override {
        if (m_done == failAt) {
            throw std::runtime_error("read failed");
        }
        largestRequest = std::max(largestRequest, maxBytes);
        std::size_t count = std::min(maxBytes, m_bytes.size() - m_done);
        if (m_shortRead != 0) {
            count = std::min(count, m_shortRead);
        }
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_done), count, into);
        m_done += count;
        return count;
    }

    // Bytes handed over by read().
    std::size_t bytesRead() const { return m_done; }
    std::size_t largestRequest = 0;
    std::size_t failAt = SIZE_MAX;

private:
    const std::vector<std::uint8_t>& m_bytes;
    std::size_t m_shortRead;
    std::size_t m_done = 0;
};

class LineRecorder : public ChunkHitSink {
public:
    void report(const HitBatch& batch) override {
        for (std::size_t i = 0; i < batch.hits.size(); ++i) {
            lines.push_back(FormatMatchLine(batch.fileOffset(i), batch.run(i)));
        }
    }
    std::vector<std::string> lines;
};

// The lines of the window's way: the whole file in one buffer, one scan.
std::vector<std::string> wholeBufferLines(const std::vector<std::uint8_t>& bytes,
                                          const NibblePattern& pattern, BitChoice bits) {
    struct Sink : ScanSink {
        explicit Sink(const std::vector<std::uint8_t>& b, std::size_t l) : bytes(b), length(l) {}
        std::uint64_t yield(std::uint64_t wanted) override { return wanted; }
        void report(std::span<const std::uint64_t> hits) override {
            for (const auto offset : hits) {
                lines.push_back(FormatMatchLine(
                    offset, std::span(bytes).subspan(static_cast<std::size_t>(offset), length)));
            }
        }
        const std::vector<std::uint8_t>& bytes;
        std::size_t length;
        std::vector<std::string> lines;
    } sink(bytes, pattern.size());
    ScanNibbles(bytes, pattern, bits, sink);
    return sink.lines;
}

std::vector<std::string> chunkedLines(const std::vector<std::uint8_t>& bytes,
                                      const NibblePattern& pattern, BitChoice bits,
                                      std::size_t chunkSize, std::size_t shortRead = 0) {
    MemoryReader reader(bytes, shortRead);
    LineRecorder recorder;
    ScanChunks(reader, pattern, bits, chunkSize, recorder);
    EXPECT_LE(reader.largestRequest, chunkSize) << "a read asked for more than one chunk";
    return recorder.lines;
}

// The sizes every chunked path must agree at: 1, 2, 3 and L-1 (the carry alone), around L, and
// larger ones that leave a short last chunk.
std::vector<std::size_t> chunkSizesFor(std::size_t patternLength) {
    std::vector<std::size_t> sizes{1, 2, 3, patternLength, patternLength + 1, 64, 1000};
    if (patternLength > 1) {
        sizes.push_back(patternLength - 1);
    }
    return sizes;
}

TEST(ScanChunks, EveryChunkSizeGivesTheWholeBufferLines) {
    std::mt19937_64 random(6);
    for (int round = 0; round < 400; ++round) {
        const std::size_t length = random() % 200;
        const std::size_t patternLength = 1 + random() % 9;
        const auto bits = static_cast<BitChoice>(random() % 3);
        // Few distinct values, so hits, overlaps and near misses are common.
        const unsigned alphabet = 1 + static_cast<unsigned>(random() % 3);
        NibblePattern pattern(patternLength);
        for (auto& v : pattern) {
            v = static_cast<std::int32_t>(random() % alphabet);
        }
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) {
            const auto nibble = static_cast<std::uint8_t>(random() % alphabet);
            const auto other =
                static_cast<std::uint8_t>(random() % (bits == BitChoice::Whole ? 2 : 16));
            b = bits == BitChoice::High ? static_cast<std::uint8_t>(nibble << 4 | other)
                                        : static_cast<std::uint8_t>(other << 4 | nibble);
        }
        const auto expected = wholeBufferLines(bytes, pattern, bits);
        for (const std::size_t chunkSize : chunkSizesFor(patternLength)) {
            ASSERT_EQ(chunkedLines(bytes, pattern, bits, chunkSize), expected)
                << "chunk " << chunkSize << " length " << length << " L " << patternLength;
            // A pipe hands over less than was asked for; the chunk edges then move.
            ASSERT_EQ(chunkedLines(bytes, pattern, bits, chunkSize, 1 + random() % 5), expected)
                << "short reads, chunk " << chunkSize << " length " << length;
        }
    }
}

// A run planted so that it starts `before` bytes ahead of every chunk edge: each one straddles
// an edge, and is found exactly once, with its own offset. The background never matches.
TEST(ScanChunks, FindsARunStraddlingEveryChunkEdge) {
    const NibblePattern pattern = NormalizePattern(u"123456789").values;
    const std::vector<std::uint8_t> run = {0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89};
    for (const std::size_t chunkSize :
         {std::size_t{9}, std::size_t{10}, std::size_t{16}, std::size_t{100}}) {
        for (std::size_t before = 1; before < run.size(); ++before) {
            std::vector<std::uint8_t> bytes(chunkSize * 12, 0xFF);
            std::vector<std::string> expected;
            for (std::size_t edge = chunkSize; edge + run.size() <= bytes.size();
                 edge += chunkSize) {
                const std::size_t start = edge - before;
                std::copy(run.begin(), run.end(),
                          bytes.begin() + static_cast<std::ptrdiff_t>(start));
                expected.push_back(FormatMatchLine(start, run));
            }
            EXPECT_EQ(chunkedLines(bytes, pattern, BitChoice::Low, chunkSize), expected)
                << "chunk " << chunkSize << ", run starts " << before << " before each edge";
        }
    }
}

// Every position is a hit, so every chunk edge, at every chunk size, is crossed by L-1 hits.
TEST(ScanChunks, OverlappingHitsAcrossEdgesAreAllReportedOnce) {
    const std::vector<std::uint8_t> bytes(50, 0x00);
    for (const char16_t* typed : {u"0", u"00", u"000", u"00000"}) {
        const NibblePattern pattern = NormalizePattern(typed).values;
        const auto expected = wholeBufferLines(bytes, pattern, BitChoice::Low);
        ASSERT_EQ(expected.size(), bytes.size() - pattern.size() + 1);
        for (const std::size_t chunkSize : chunkSizesFor(pattern.size())) {
            EXPECT_EQ(chunkedLines(bytes, pattern, BitChoice::Low, chunkSize), expected)
                << "chunk " << chunkSize << " L " << pattern.size();
        }
    }
}

TEST(ScanChunks, AFileShorterThanThePatternHasNoHits) {
    const NibblePattern pattern = NormalizePattern(u"0000").values;
    for (const std::size_t length : {0, 1, 3}) {
        const std::vector<std::uint8_t> bytes(length, 0x00);
        for (const std::size_t chunkSize : chunkSizesFor(pattern.size())) {
            EXPECT_TRUE(chunkedLines(bytes, pattern, BitChoice::Low, chunkSize).empty());
        }
    }
}

// A sink that grants the positions a few at a time, as the window does, and checks the contract
// across every piece: one grant before each start position in file order, and no hit reported
// from a position that was not granted.
class GrantingRecorder : public LineRecorder {
public:
    GrantingRecorder(std::uint64_t stopAfter, std::size_t seed) : m_stopAfter(stopAfter) {
        m_random.seed(static_cast<std::mt19937::result_type>(seed));
    }

    std::uint64_t yield(std::uint64_t wanted) override {
        EXPECT_GE(wanted, 1u);
        if (granted >= m_stopAfter) {
            return 0;
        }
        const std::uint64_t grant =
            std::min({wanted, m_stopAfter - granted, std::uint64_t{1} + m_random() % 7});
        granted += grant;
        return grant;
    }

    void report(const HitBatch& batch) override {
        for (std::size_t i = 0; i < batch.hits.size(); ++i) {
            EXPECT_LT(batch.fileOffset(i), granted) << "a hit from a position not granted";
        }
        LineRecorder::report(batch);
    }

    std::uint64_t granted = 0;

private:
    std::uint64_t m_stopAfter;
    std::mt19937 m_random;
};

TEST(ScanChunks, GrantsCoverEveryStartPositionOnceAcrossPieces) {
    std::mt19937 random(7);
    for (const std::size_t patternLength : {1, 2, 5}) {
        std::vector<std::uint8_t> bytes(3000);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random() % 4); // dense hits
        }
        const NibblePattern pattern(patternLength, 1);
        const auto expected = wholeBufferLines(bytes, pattern, BitChoice::Low);
        for (const std::size_t chunkSize : chunkSizesFor(patternLength)) {
            MemoryReader reader(bytes);
            GrantingRecorder sink(~std::uint64_t{0}, chunkSize);
            EXPECT_TRUE(ScanChunks(reader, pattern, BitChoice::Low, chunkSize, sink));
            EXPECT_EQ(sink.granted, bytes.size() - patternLength + 1) << "chunk " << chunkSize;
            EXPECT_EQ(sink.lines, expected) << "chunk " << chunkSize;
        }
    }
}

TEST(ScanChunks, AStopEndsTheScanAndTheReadingAtOnce) {
    std::vector<std::uint8_t> bytes(100'000, 0x01);
    const NibblePattern pattern(3, 1);
    for (const std::size_t chunkSize : {std::size_t{1}, std::size_t{4}, std::size_t{4096}}) {
        for (const std::uint64_t stopAfter : {0, 1, 2, 5000}) {
            MemoryReader reader(bytes);
            GrantingRecorder sink(stopAfter, stopAfter);
            EXPECT_FALSE(ScanChunks(reader, pattern, BitChoice::Low, chunkSize, sink));
            // Exactly the granted positions hit, and nothing was read past the piece in hand.
            ASSERT_EQ(sink.lines.size(), stopAfter) << "chunk " << chunkSize;
            if (stopAfter > 0) {
                EXPECT_EQ(sink.lines.back(), FormatMatchLine(stopAfter - 1, {bytes.data(), 3}));
            }
            EXPECT_LE(reader.bytesRead(), stopAfter + pattern.size() - 1 + chunkSize)
                << "chunk " << chunkSize << " stop after " << stopAfter;
        }
    }
}

// A read that fails ends the scan: after every hit of the pieces before it, with nothing read
// after it.
TEST(ScanChunks, AFailedReadComesAfterThePiecesBeforeIt) {
    std::vector<std::uint8_t> bytes(1000, 0x01);
    const NibblePattern pattern(2, 1);
    for (const std::size_t failAt : {std::size_t{100}, std::size_t{900}}) {
        MemoryReader reader(bytes);
        reader.failAt = failAt;
        LineRecorder recorder;
        EXPECT_THROW(ScanChunks(reader, pattern, BitChoice::Low, 100, recorder),
                     std::runtime_error);
        // Every position whose run lies in the bytes before the failed piece.
        EXPECT_EQ(recorder.lines.size(), failAt - 1) << "fail at " << failAt;
        EXPECT_EQ(reader.bytesRead(), failAt);
    }
}

// Whoever prints more than the hits (the bytes around them, a file's totals) is shown the
// file's start, every byte read and the end, in that order, and the end says whether it came
// by a failure.
class EventRecorder : public ChunkHitSink {
public:
    explicit EventRecorder(const std::vector<std::uint8_t>& bytes) : m_bytes(bytes) {}

    void begin() override {
        EXPECT_EQ(begins++, 0) << "begun twice";
        EXPECT_EQ(finishes, 0) << "begun after the end";
    }
    void piece(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        EXPECT_EQ(begins, 1) << "a piece before the start";
        EXPECT_EQ(finishes, 0) << "a piece after the end";
        ASSERT_EQ(offset, seen) << "pieces not back to back";
        ASSERT_LE(offset + bytes.size(), m_bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(),
                               m_bytes.begin() + static_cast<std::ptrdiff_t>(offset)))
            << "at " << offset;
        seen += bytes.size();
    }
    void report(const HitBatch& batch) override {
        EXPECT_EQ(finishes, 0) << "a hit after the end";
        for (std::size_t i = 0; i < batch.hits.size(); ++i) {
            EXPECT_LE(batch.fileOffset(i) + batch.runLength, seen)
                << "a hit reported before its piece was shown";
        }
        hits += batch.hits.size();
    }
    void finish(bool failed) override {
        EXPECT_EQ(finishes++, 0) << "ended twice";
        finishedByFailure = failed;
    }

    int begins = 0;
    int finishes = 0;
    bool finishedByFailure = false;
    std::uint64_t seen = 0;
    std::uint64_t hits = 0;

private:
    const std::vector<std::uint8_t>& m_bytes;
};

TEST(ScanChunks, TheSinkSeesTheStartEveryPieceBeforeItsHitsAndTheEnd) {
    std::vector<std::uint8_t> bytes(1000);
    std::mt19937 random(5);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random() % 2);
    }
    const NibblePattern pattern(3, 1);
    const std::size_t expectedHits = wholeBufferLines(bytes, pattern, BitChoice::Low).size();
    struct Case {
        std::size_t chunkSize;
        std::size_t failAt; // SIZE_MAX: no failure
    };
    for (const Case row : {Case{1, SIZE_MAX}, Case{7, SIZE_MAX}, Case{1000, SIZE_MAX},
                           Case{4096, SIZE_MAX}, Case{100, 300}}) {
        SCOPED_TRACE(::testing::Message()
                     << "chunk " << row.chunkSize << " fail at " << row.failAt);
        MemoryReader reader(bytes);
        reader.failAt = row.failAt;
        EventRecorder sink(bytes);
        const bool fails = row.failAt != SIZE_MAX;
        if (fails) {
            EXPECT_THROW(ScanChunks(reader, pattern, BitChoice::Low, row.chunkSize, sink),
                         std::runtime_error);
        } else {
            EXPECT_TRUE(ScanChunks(reader, pattern, BitChoice::Low, row.chunkSize, sink));
            EXPECT_EQ(sink.hits, expectedHits);
        }
        EXPECT_EQ(sink.begins, 1);
        EXPECT_EQ(sink.finishes, 1);
        EXPECT_EQ(sink.finishedByFailure, fails);
        EXPECT_EQ(sink.seen, reader.bytesRead());
        EXPECT_EQ(sink.seen, fails ? row.failAt : bytes.size());
    }
}

TEST(ScanChunks, OneScannerServesFilesAndPatternsOfEveryLength) {
    // The buffer a scanner keeps must never carry bytes of one file into the next, whether the
    // next pattern is shorter or longer.
    ChunkedScanner scanner(16);
    std::mt19937 random(11);
    for (const std::size_t patternLength : {8, 2, 20, 1, 8, 3, 20, 2}) {
        std::vector<std::uint8_t> bytes(200 + patternLength * 7);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random() % 2);
        }
        const NibblePattern pattern(patternLength, 1);
        MemoryReader reader(bytes);
        LineRecorder recorder;
        EXPECT_TRUE(scanner.scan(reader, pattern, BitChoice::Low, recorder));
        EXPECT_EQ(recorder.lines, wholeBufferLines(bytes, pattern, BitChoice::Low))
            << "L " << patternLength;
    }
}

} // namespace
} // namespace tamrack
