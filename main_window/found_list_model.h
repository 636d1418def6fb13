#pragma once

#include "byte_viewer/file_hit.h"
#include "search/chunked_scan.h"
#include "shared/failure.h"

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tamrack {

// The rows of lstFound. A hit is kept as its offset and a copy of its run's bytes, 8 + L bytes
// a row, and its match line is formatted only when a view asks for it: a list holding millions
// of hits as strings or item objects would need ten times the memory.
//
// Stored rows reach views in batches: append() stores, publish() announces what was stored
// since the last publish. The scan publishes before it lets events run, so the view always
// shows every hit found so far without paying for one insert signal per hit.
class FoundListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // Most rows the list takes; past this append() fails with "List is full". Views compute
    // their height in int pixels, so far fewer rows than INT_MAX fit.
    static constexpr std::uint64_t MaxRows = 100'000'000;

    explicit FoundListModel(QObject* parent = nullptr);
    ~FoundListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The match line of a row, as shown.
    QString lineAt(int row) const;
    // Where a row's hit is: its search's file, bits and run length, and its offset.
    FileHit hitAt(int row) const;

    // Starts the rows of a new search of the file `filePath` (the bytes it was opened by),
    // comparing `bits`, whose runs are `runLength` bytes long. The rows remember all three, so
    // a row of any earlier search can still be found again in its own file.
    void beginSearch(std::string filePath, BitChoice bits, std::size_t runLength);
    // Stores a batch of hits of the current search, each with a copy of its run's bytes.
    // Returns the failure when memory or the row limit runs out part way; the rows stored
    // before stay.
    std::optional<Failure> append(const HitBatch& batch);
    // Announces the rows stored since the last call to the views.
    void publish();
    // Removes every row; hits appended afterwards start a fresh list.
    void clear();

    std::uint64_t storedRows() const { return m_storedRows; }
    // A row whose line is as long as any listed: views size their width by it.
    int widestRow() const { return static_cast<int>(m_widestRow); }
    // Lets tests reach the row limit without storing a hundred million rows.
    void setMaxRowsForTesting(std::uint64_t maxRows) { m_maxRows = maxRows; }

private:
    struct Segment;
    const Segment& segmentOf(std::uint64_t row) const;

    std::vector<std::unique_ptr<Segment>> m_segments;
    std::size_t m_runLength = 0;
    std::string m_filePath;
    BitChoice m_bits = BitChoice::Low;
    bool m_segmentOpen = false;
    std::uint64_t m_storedRows = 0;
    std::uint64_t m_publishedRows = 0;
    std::uint64_t m_maxRows = MaxRows;
    std::uint64_t m_widestRow = 0;
    std::size_t m_widestLength = 0;
};

} // namespace tamrack
