/*
 * Lays rows out with no per-row memory: row n sits n row heights below row 0, and the vertical
 * scroll bar's value is the number of the top row. rowHeight() measures row 0 once and caches it
 * in m_rowHeight, and doItemsLayout() or an insert at row 0 clears that cache. rowAtY() and
 * rowRect() convert between viewport y and row numbers, and painting, hit testing, rubber-band
 * selection, scrolling and selection regions all go through them, so each visits only the rows in
 * the viewport. The content width comes from the model's widest row when the model is a
 * FoundListModel, else from row 0.
 */
#include "found_list_view.h"

#include "found_list_model.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

namespace tamrack {

FoundListView::FoundListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
}

int FoundListView::rows() const {
    return model() != nullptr ? model()->rowCount(rootIndex()) : 0;
}

int FoundListView::topRow() const {
    // The scroll bar counts rows, not pixels; updateGeometries() gives it the range 0 to rows
    // minus the full rows shown.
    return verticalScrollBar()->value();
}

int FoundListView::rowHeight() const {
    // Zero means not yet measured; every row shares row 0's delegate height, and an empty list
    // falls back to the font's line height.
    if (m_rowHeight <= 0) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex first =
            rows() > 0 ? model()->index(0, modelColumn(), rootIndex()) : QModelIndex();
        m_rowHeight = first.isValid()
                          ? itemDelegateForIndex(first)->sizeHint(option, first).height()
                          : fontMetrics().height();
        // At least 1, so the divisions in rowAtY() and fullRowsShown() never divide by zero.
        m_rowHeight = std::max(m_rowHeight, 1);
    }
    return m_rowHeight;
}

int FoundListView::contentWidth() const {
    const int count = rows();
    if (count == 0) {
        return 0;
    }
    const auto* found = qobject_cast<const FoundListModel*>(model());
    // The widest row counts stored rows, which can run ahead of the published ones until
    // publish(), so it is clamped to a row the view has; any other model measures row 0.
    const int widest = found != nullptr ? std::min(found->widestRow(), count - 1) : 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex index = model()->index(widest, modelColumn(), rootIndex());
    return itemDelegateForIndex(index)->sizeHint(option, index).width();
}

int FoundListView::fullRowsShown() const {
    // For example, a 205 px viewport with 20 px rows shows 10 full rows.
    return std::max(1, viewport()->height() / rowHeight());
}

int FoundListView::rowAtY(int y) const {
    // Rounds toward minus infinity, so a point above the viewport is above the top row.
    const int height = rowHeight();
    // With 20 px rows, y = 39 gives topRow + 1, y = -1 and y = -20 give topRow - 1, and y = -21
    // gives topRow - 2.
    return topRow() + (y >= 0 ? y / height : -((-y + height - 1) / height));
}

QRect FoundListView::rowRect(int row) const {
    const int height = rowHeight();
    const qint64 top = static_cast<qint64>(row - topRow()) * height;
    // The offset is computed in 64 bits and clamped to ±2^30, so a row millions of rows away still
    // yields a valid int rect; the width is at least the viewport's so a highlight spans it.
    const int clampedTop = static_cast<int>(std::clamp<qint64>(top, -(1 << 30), 1 << 30));
    return {-horizontalOffset(), clampedTop, std::max(contentWidth(), viewport()->width()), height};
}

QRect FoundListView::visualRect(const QModelIndex& index) const {
    // Only an index under this view's root and in its column has a place here.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn()) {
        return {};
    }
    return rowRect(index.row());
}

void FoundListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) {
        return;
    }
    const int row = index.row();
    const int shown = fullRowsShown();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // With 10 rows shown and top 0, row 15 makes top 6, so row 15 is the last full row; an
        // out-of-range top is clamped by the scroll bar's setValue.
        if (row < top) {
            top = row;
        } else if (row >= top + shown) {
            top = row - shown + 1;
        }
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - shown + 1;
        break;
    case PositionAtCenter:
        top = row - shown / 2;
        break;
    }
    verticalScrollBar()->setValue(top);
}

QModelIndex FoundListView::indexAt(const QPoint& point) const {
    const int row = rowAtY(point.y());
    // Negative y would map to rows above the top row, which are not under the point.
    if (point.y() < 0 || row >= rows()) {
        return {};
    }
    return model()->index(row, modelColumn(), rootIndex());
}

void FoundListView::doItemsLayout() {
    // Nothing to lay out: only the row height and the scroll ranges follow the rows.
    m_rowHeight = 0;
    QAbstractItemView::doItemsLayout();
}

void FoundListView::scrollContentsBy(int dx, int dy) {
    const int height = rowHeight();
    // The scroll value is in rows, so dy times the row height gives pixels; when part of the old
    // picture stays visible its pixels are moved, and a jump of a page or more repaints
    // everything.
    if (std::abs(dy) < fullRowsShown() && std::abs(dx) < viewport()->width()) {
        viewport()->scroll(dx, dy * height);
    } else {
        viewport()->update();
    }
}

// This override and resizeEvent's only pass on to QAbstractItemView: they exist to step over
// QListView's own, which keep QListView's position of every row (which this view does not have)
// up to date, and on a resize may schedule its layout of every row.
void FoundListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void FoundListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // Rows inserted at the front, or into an empty list, replace the row whose height was measured
    // (or the font fallback).
    if (start == 0) {
        m_rowHeight = 0; // the first row sets the height
    }
    // Updates the scroll ranges and the content width for the new rows.
    updateGeometries();
    // Only rows that land in the viewport need drawing.
    if (rowRect(start).top() < viewport()->height()) {
        viewport()->update();
    }
}

void FoundListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    // Removed rows shift every later row up, so the whole viewport is redrawn.
    viewport()->update();
}

void FoundListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
}

void FoundListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QItemSelectionModel* selection = selectionModel();
    const QModelIndex current = currentIndex();
    const bool focused = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const int count = rows();
    const QRect area = event->rect();
    // Starts at the first row touching the dirty area and stops after its bottom, so the work
    // depends on the viewport's height and not on the row count.
    for (int row = std::max(rowAtY(area.top()), 0); row < count; ++row) {
        const QRect rect = rowRect(row);
        if (rect.top() > area.bottom()) {
            break;
        }
        const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = rect;
        if (selection != nullptr && selection->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        option.state.setFlag(QStyle::State_Enabled,
                             isEnabled() && (model()->flags(index) & Qt::ItemIsEnabled));
        if (focused && index == current) {
            option.state |= QStyle::State_HasFocus;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

int FoundListView::horizontalOffset() const {
    // In a right-to-left layout the offset is mirrored: a scroll value of 0 gives the maximum
    // offset.
    return isRightToLeft() ? horizontalScrollBar()->maximum() - horizontalScrollBar()->value()
                           : horizontalScrollBar()->value();
}

int FoundListView::verticalOffset() const {
    // For example, top row 50 with 20 px rows is 1000 px down.
    return topRow() * rowHeight();
}

QModelIndex FoundListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
    const int count = rows();
    if (count == 0) {
        return {};
    }
    const QModelIndex current = currentIndex();
    // With no current row, any movement lands on row 0.
    if (!current.isValid()) {
        return model()->index(0, modelColumn(), rootIndex());
    }
    int row = current.row();
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= fullRowsShown();
        break;
    case MovePageDown:
        row += fullRowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Clamping keeps moves inside the list: Page Down from row 95 of 100 with 10 rows shown lands
    // on row 99.
    return model()->index(std::clamp(row, 0, count - 1), modelColumn(), rootIndex());
}

void FoundListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    const int count = rows();
    if (selectionModel() == nullptr || count == 0) {
        return;
    }
    const QRect normal = rect.normalized();
    // The rows the rectangle covers, cut to those that exist; a rectangle wholly outside them
    // gives first > last.
    const int first = std::max(rowAtY(normal.top()), 0);
    const int last = std::min(rowAtY(normal.bottom()), count - 1);
    if (first > last) {
        // An empty selection still goes to the model, so a Clear in the command takes effect.
        selectionModel()->select(QItemSelection(), command);
        return;
    }
    selectionModel()->select(QItemSelection(model()->index(first, modelColumn(), rootIndex()),
                                            model()->index(last, modelColumn(), rootIndex())),
                             command);
}

QRegion FoundListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int top = topRow();
    // One past the last full row, to include a partly shown row; ranges are clipped to these rows,
    // so a range of millions yields one small rect.
    const int bottom = top + fullRowsShown() + 1;
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex() || range.left() > modelColumn() ||
            range.right() < modelColumn()) {
            continue;
        }
        const int first = std::max(range.top(), top);
        const int last = std::min(range.bottom(), bottom);
        if (first <= last) {
            // The rows between first and last are contiguous, so the union of the two end rects
            // covers them all.
            region += rowRect(first).united(rowRect(last));
        }
    }
    return region;
}

void FoundListView::updateGeometries() {
    const int count = rows();
    const int shown = fullRowsShown();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(shown);
    // For example, 100 rows with 10 shown give a range of 0 to 90, so the last row ends at the
    // bottom; the horizontal bar below works in pixels.
    verticalScrollBar()->setRange(0, std::max(0, count - shown));
    const int width = viewport()->width();
    horizontalScrollBar()->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
    horizontalScrollBar()->setPageStep(width);
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth() - width));
    QAbstractItemView::updateGeometries();
}

bool FoundListView::isIndexHidden(const QModelIndex&) const {
    return false;
}

void FoundListView::notifyAccessibility(const QModelIndex& index, int event) const {
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive() && index.isValid()) {
        // QAccessibleEvent takes a non-const object, and the row number names the item affected.
        QAccessibleEvent accessibleEvent(const_cast<FoundListView*>(this),
                                         static_cast<QAccessible::Event>(event));
        accessibleEvent.setChild(index.row());
        QAccessible::updateAccessibility(&accessibleEvent);
    }
#else
    Q_UNUSED(index);
    Q_UNUSED(event);
#endif
}

void FoundListView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    // The first row of each is enough to tell; listing every index of a range of millions of
    // rows is not.
    notifyAccessibility(selected.isEmpty() ? QModelIndex()
                                           : QModelIndex(selected.first().topLeft()),
                        QAccessible::SelectionAdd);
    notifyAccessibility(deselected.isEmpty() ? QModelIndex()
                                             : QModelIndex(deselected.first().topLeft()),
                        QAccessible::SelectionRemove);
    QAbstractItemView::selectionChanged(selected, deselected);
}

void FoundListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Focus is reported only while the list has focus.
    if (hasFocus()) {
        notifyAccessibility(current, QAccessible::Focus);
    }
    QAbstractItemView::currentChanged(current, previous);
}

QSize FoundListView::viewportSizeHint() const {
    const qint64 height = static_cast<qint64>(rows()) * rowHeight();
    // The height is computed in 64 bits and capped at 2^30: 100 million rows of 20 px would be 2
    // billion pixels and overflow an int.
    return {contentWidth(), static_cast<int>(std::min<qint64>(height, 1 << 30))};
}

} // namespace tamrack
