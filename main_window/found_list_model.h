#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <cstdint>
#include <memory>
#include <span>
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

    // Starts the rows of a new search, whose runs are `runLength` bytes long.
    void beginSearch(std::size_t runLength);
    // Stores hits of the current search; `bytes` is the scanned buffer. Throws FailureError
    // when memory or the row limit runs out; the rows stored before stay.
    void append(std::span<const std::uint64_t> hitOffsets, std::span<const std::uint8_t> bytes);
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
    bool m_segmentOpen = false;
    std::uint64_t m_storedRows = 0;
    std::uint64_t m_publishedRows = 0;
    std::uint64_t m_maxRows = MaxRows;
    std::uint64_t m_widestRow = 0;
    std::size_t m_widestLength = 0;
};

// The view for lstFound: a list whose rows all have the height of one line, so the place of a
// row is its number times that height. QListView instead lays out every row again whenever rows
// are inserted, one position per row kept in memory; with millions of hits that costs more than
// the scan and stalls the window for a second at a time. Here inserting rows, scrolling, painting
// and hit testing cost the same at ten rows as at a hundred million. It scrolls by whole rows,
// as a plain list does.
class FoundListView : public QListView {
    Q_OBJECT

public:
    explicit FoundListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    // Typing in the list does not jump to a matching line: the toolkit's search would format
    // every line of a list of millions until one matched, freezing the window for seconds.
    void keyboardSearch(const QString&) override {}

protected:
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QSize viewportSizeHint() const override;

private:
    int rows() const;
    int topRow() const;
    int rowHeight() const;
    int contentWidth() const;
    // Rows that fit whole in the viewport, at least one.
    int fullRowsShown() const;
    // The row under a viewport y coordinate, not clamped.
    int rowAtY(int y) const;
    QRect rowRect(int row) const;
    void notifyAccessibility(const QModelIndex& index, int event) const;

    mutable int m_rowHeight = 0;
};

} // namespace tamrack
