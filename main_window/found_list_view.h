#pragma once

#include <QListView>

namespace tamrack {

// The view for lstFound: a list whose rows all have the height of one line, so the place of a
// row is its number times that height. QListView instead lays out every row again whenever rows
// are inserted, one position per row kept in memory; with millions of hits that costs more than
// the scan and stalls the window for a second at a time. Here inserting rows, scrolling, painting
// and hit testing cost the same at ten rows as at a hundred million. It scrolls by whole rows,
// as a plain list does.
//
// It derives from QListView although it keeps none of QListView's layout: Qt gives a QListView
// (and not a bare QAbstractItemView) the accessible interface of a list whose rows are list
// items, which is what a screen reader expects of this list box, and scripts and tests find it as
// a QListView. Every override therefore calls QAbstractItemView's implementation, not QListView's,
// which would lay the rows out again.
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
