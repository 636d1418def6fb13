#include "found_list_model.h"

#include "search/match_line.h"
#include "shared/failure.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tamrack {

namespace {
// Rows are stored in chunks that never move, so growing never copies what is stored and never
// needs twice the memory for a moment, as a growing vector would. A search's first chunk holds one
// row and each next one twice as many, up to a chunk of about ChunkBytes of runs: what is held
// follows the hits found (at most twice their size), however long a run is, since the search text
// has no upper length; millions of short hits still fill chunks of MostChunkRows rows.
constexpr std::uint64_t MostChunkRows = std::uint64_t{1} << 16;
constexpr std::uint64_t ChunkBytes = std::uint64_t{1} << 20;

// log2 of the rows of a grown chunk for runs of `runLength` bytes.
unsigned grownChunkShift(std::size_t runLength) {
    const std::uint64_t rows = std::clamp<std::uint64_t>(
        ChunkBytes / std::max<std::size_t>(runLength, 1), 1, MostChunkRows);
    return static_cast<unsigned>(std::bit_width(rows) - 1);
}

struct RowPlace {
    std::size_t chunk;
    std::uint64_t inChunk;
};
} // namespace

// The rows of one search: all share one file, one bit choice and one run length.
struct FoundListModel::Segment {
    explicit Segment(std::size_t length) : runLength(length), grownShift(grownChunkShift(length)) {}

    std::size_t runLength = 0;
    // Chunk k below grownShift holds 2^k rows; every later one 2^grownShift.
    unsigned grownShift = 0;
    std::string filePath;
    BitChoice bits = BitChoice::Low;
    std::uint64_t firstRow = 0;
    std::uint64_t count = 0;
    // Rows of the last chunk, and how many of them are stored.
    std::uint64_t lastChunkRows = 0;
    std::uint64_t usedInLastChunk = 0;
    std::vector<std::unique_ptr<std::uint64_t[]>> offsetChunks;
    std::vector<std::unique_ptr<std::uint8_t[]>> byteChunks;

    RowPlace place(std::uint64_t index) const {
        const std::uint64_t growingRows = (std::uint64_t{1} << grownShift) - 1;
        if (index < growingRows) {
            const auto chunk = static_cast<std::size_t>(std::bit_width(index + 1) - 1);
            return {chunk, index + 1 - (std::uint64_t{1} << chunk)};
        }
        const std::uint64_t past = index - growingRows;
        return {grownShift + static_cast<std::size_t>(past >> grownShift),
                past & ((std::uint64_t{1} << grownShift) - 1)};
    }

    void add(std::uint64_t byteOffset, const std::uint8_t* run) {
        if (usedInLastChunk == lastChunkRows) {
            const std::uint64_t rows = std::uint64_t{1}
                                       << std::min<std::size_t>(offsetChunks.size(), grownShift);
            // Allocate everything before storing anything, so a failure leaves both lists of
            // chunks in step.
            std::unique_ptr<std::uint64_t[]> offsets(new std::uint64_t[rows]);
            std::unique_ptr<std::uint8_t[]> runs;
            if (runLength != 0) {
                runs.reset(new std::uint8_t[rows * runLength]);
            }
            offsetChunks.reserve(offsetChunks.size() + 1);
            byteChunks.reserve(byteChunks.size() + 1);
            offsetChunks.push_back(std::move(offsets));
            if (runs) {
                byteChunks.push_back(std::move(runs));
            }
            lastChunkRows = rows;
            usedInLastChunk = 0;
        }
        const std::uint64_t inChunk = usedInLastChunk;
        offsetChunks.back()[inChunk] = byteOffset;
        if (runLength != 0) {
            std::memcpy(byteChunks.back().get() + inChunk * runLength, run, runLength);
        }
        ++usedInLastChunk;
        ++count;
    }
};

FoundListModel::FoundListModel(QObject* parent) : QAbstractListModel(parent) {}

FoundListModel::~FoundListModel() = default;

int FoundListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_publishedRows);
}

QVariant FoundListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) {
        return {};
    }
    return lineAt(index.row());
}

const FoundListModel::Segment& FoundListModel::segmentOf(std::uint64_t row) const {
    const auto after = std::upper_bound(
        m_segments.begin(), m_segments.end(), row,
        [](std::uint64_t r, const std::unique_ptr<Segment>& s) { return r < s->firstRow; });
    return **(after - 1);
}

QString FoundListModel::lineAt(int row) const {
    const Segment& segment = segmentOf(static_cast<std::uint64_t>(row));
    const std::uint64_t index = static_cast<std::uint64_t>(row) - segment.firstRow;
    const auto [chunk, inChunk] = segment.place(index);
    const std::uint64_t byteOffset = segment.offsetChunks[chunk][inChunk];
    const std::uint8_t* run = segment.runLength != 0
                                  ? segment.byteChunks[chunk].get() + inChunk * segment.runLength
                                  : nullptr;
    std::string line(MatchLineLength(byteOffset, segment.runLength), '\0');
    WriteMatchLine(line.data(), byteOffset, {run, segment.runLength});
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

FileHit FoundListModel::hitAt(int row) const {
    const Segment& segment = segmentOf(static_cast<std::uint64_t>(row));
    const std::uint64_t index = static_cast<std::uint64_t>(row) - segment.firstRow;
    const auto [chunk, inChunk] = segment.place(index);
    return {segment.filePath, segment.bits, segment.offsetChunks[chunk][inChunk],
            segment.runLength};
}

void FoundListModel::beginSearch(std::string filePath, BitChoice bits, std::size_t runLength) {
    m_filePath = std::move(filePath);
    m_bits = bits;
    m_runLength = runLength;
    m_segmentOpen = false;
}

std::optional<Failure> FoundListModel::append(const HitBatch& batch) {
    const std::span<const std::uint64_t> hitOffsets = batch.hits;
    if (hitOffsets.empty()) {
        return std::nullopt;
    }
    std::size_t stored = 0;
    // Offsets rise within a search, so the last hit stored has the longest line of the batch.
    const auto noteWidest = [&] {
        if (stored == 0) {
            return;
        }
        const std::size_t length = MatchLineLength(batch.fileOffset(stored - 1), m_runLength);
        if (length > m_widestLength) {
            m_widestLength = length;
            m_widestRow = m_storedRows - 1;
        }
    };
    std::optional<Failure> failure;
    try {
        if (!m_segmentOpen) {
            auto segment = std::make_unique<Segment>(m_runLength);
            segment->filePath = m_filePath;
            segment->bits = m_bits;
            segment->firstRow = m_storedRows;
            m_segments.push_back(std::move(segment));
            m_segmentOpen = true;
        }
        Segment& segment = *m_segments.back();
        for (; stored < hitOffsets.size(); ++stored) {
            if (m_storedRows >= m_maxRows) {
                failure = MakeFailure(FailureNumber::ListFull);
                break;
            }
            segment.add(batch.fileOffset(stored), batch.run(stored).data());
            ++m_storedRows;
        }
    } catch (...) {
        // Storing a row ran out of memory.
        failure = CurrentFailure();
    }
    noteWidest();
    return failure;
}

void FoundListModel::publish() {
    if (m_storedRows == m_publishedRows) {
        return;
    }
    beginInsertRows({}, static_cast<int>(m_publishedRows), static_cast<int>(m_storedRows - 1));
    m_publishedRows = m_storedRows;
    endInsertRows();
}

void FoundListModel::clear() {
    beginResetModel();
    m_segments.clear();
    m_segmentOpen = false;
    m_storedRows = 0;
    m_publishedRows = 0;
    m_widestRow = 0;
    m_widestLength = 0;
    endResetModel();
}

} // namespace tamrack
