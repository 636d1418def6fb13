/*
 * A scroll area that shows a file's bytes around a search hit, reading only the rows in view each
 * time anything changes. showHit takes the hit and watches its file. reload runs on hits, scrolls,
 * resizes and file changes, and calls ReadFileBytes; its callback placeRows learns the file
 * length, picks and clamps the top row, sets the scroll bars and names the span to read. Painting,
 * hit-testing and copying all go by m_topRow, m_length, m_rows and m_failure. While m_failure is
 * set, the view paints the error and finds no byte under the pointer.
 */
#include "byte_viewer/byte_rows_view.h"

#include "byte_viewer/file_change_watch.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>
#include <vector>

namespace tamrack {

namespace {

// Room left of the offsets and right of the characters, in pixels.
constexpr int Margin = 4;
// Rows the window asks room for when it opens.
constexpr int RowsWanted = 24;

} // namespace

ByteRowsView::ByteRowsView(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    setFont(fixed);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Position in the file"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Across the rows"));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ByteRowsView::onScrollBarMoved);

    m_copy = new QAction(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("copyBytes"));
    m_copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C copies only while this view has focus.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, &ByteRowsView::copySelection);
    m_copyOffset = new QAction(QStringLiteral("Copy Offset"), this);
    m_copyOffset->setObjectName(QStringLiteral("copyByteOffset"));
    connect(m_copyOffset, &QAction::triggered, this, &ByteRowsView::copyOffset);
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("byteViewMenu"));
    m_menu->setAccessibleName(QStringLiteral("Bytes menu"));
    m_menu->addAction(m_copy);
    m_menu->addAction(m_copyOffset);
    // Ctrl+C goes through the same action, which must not stay disabled once the menu is gone.
    connect(m_menu, &QMenu::aboutToHide, m_copy, [this] { m_copy->setEnabled(true); });

    // Deleting, truncating, rewriting or making the file again shows at once, not only at the
    // next move.
    m_watch = new FileChangeWatch(this);
    connect(m_watch, &FileChangeWatch::changed, this, &ByteRowsView::reload);
}

ByteRowsView::~ByteRowsView() = default;

void ByteRowsView::showHit(const FileHit& hit) {
    // The selection survives a new hit in the same file, since its offsets still mean the same
    // bytes there.
    const bool otherFile = hit.filePath != m_hit.filePath;
    if (otherFile) {
        m_selection.clear();
    }
    m_hit = hit;
    // The next placeRows puts the hit near the middle of the view instead of keeping the current
    // top row.
    m_centreHit = true;
    if (otherFile) {
        m_watch->watch(m_hit.filePath);
    }
    reload();
}

void ByteRowsView::reload() {
    if (m_hit.filePath.empty()) {
        return; // no hit shown yet
    }
    m_rows.bytes.clear();
    m_notice.clear();
    // The watch follows the file that has the name now: one made again or renamed over the
    // old one, or none while the name is free. It starts before the read, so a change made
    // while the file is read is told and read again.
    m_watch->rewatch();
    try {
        m_rows.bytes = ReadFileBytes(m_hit.filePath,
                                     [this](std::uint64_t length) { return placeRows(length); });
        // firstRow is set only after a read succeeds, so the shown rows always match the bytes
        // held.
        m_rows.firstRow = m_topRow;
        m_failure.reset();
    } catch (...) {
        m_rows.bytes.clear();
        m_failure = CurrentFailure();
    }
    viewport()->update();
    emit stateChanged();
}

ByteSpan ByteRowsView::placeRows(std::uint64_t fileLength) {
    // Reading fails when the hit's run no longer fits the file, for example after it was
    // truncated.
    if (fileLength < m_hit.byteOffset + m_hit.runLength) {
        ThrowFailure(FailureNumber::InputPastEndOfFile);
    }
    m_length = fileLength;
    if (m_centreHit) {
        const std::uint64_t hitRow = m_hit.byteOffset / BytesPerRow;
        const auto above = static_cast<std::uint64_t>((rowsShown() - 1) / 2);
        // The hit's row goes (rowsShown - 1) / 2 rows below the top. With 24 rows shown and a hit
        // at byte 0x1000 (row 256), the top row is 245.
        m_topRow = hitRow > above ? hitRow - above : 0;
    }
    m_topRow = std::min(m_topRow, maxTopRow());
    updateScrollBars();
    const std::uint64_t first = m_topRow * BytesPerRow;
    // One row more than fits is read, so a partly visible last row still shows. The first byte is
    // within the file, since the top row never passes maxTopRow.
    return {first,
            std::min<std::uint64_t>(fileLength - first,
                                    static_cast<std::uint64_t>(rowsShown() + 1) * BytesPerRow)};
}

std::uint64_t ByteRowsView::rowCount() const {
    // The row count is the length divided by 16, rounded up: 1000 bytes give 63 rows.
    return m_length / BytesPerRow + (m_length % BytesPerRow != 0 ? 1 : 0);
}

std::uint64_t ByteRowsView::maxTopRow() const {
    const std::uint64_t rows = rowCount();
    const auto shown = static_cast<std::uint64_t>(rowsShown());
    // With 63 rows and 24 shown, the top row stays at 39 or less, so the view never scrolls past
    // the last row.
    return rows > shown ? rows - shown : 0;
}

RowGeometry ByteRowsView::rowGeometry() const {
    // A pixel above and below the text, so a marked cell shows its colour around the glyph.
    const QFontMetrics metrics = fontMetrics();
    // The character width is at least 1 pixel, because byteAt divides by it. The left edge moves
    // with the horizontal scroll value.
    return {metrics.height() + 2, std::max(1, metrics.horizontalAdvance(QLatin1Char('0'))),
            1 + metrics.ascent(), Margin - horizontalScrollBar()->value()};
}

ByteRowLayout ByteRowsView::layout() const {
    return ByteRowLayout(m_length);
}

int ByteRowsView::contentWidth() const {
    return 2 * Margin + layout().columns() * rowGeometry().charWidth;
}

int ByteRowsView::rowsShown() const {
    return std::max(1, viewport()->height() / rowGeometry().rowHeight);
}

std::optional<int> ByteRowsView::rowY(std::uint64_t byteOffset) const {
    if (m_failure || byteOffset >= m_length) {
        return std::nullopt;
    }
    const std::uint64_t row = byteOffset / BytesPerRow;
    // The row just below the last full one still counts, since the partly visible extra row is
    // painted.
    if (row < m_topRow || row - m_topRow > static_cast<std::uint64_t>(rowsShown())) {
        return std::nullopt;
    }
    return static_cast<int>(row - m_topRow) * rowGeometry().rowHeight;
}

QRect ByteRowsView::digitRect(std::uint64_t byteOffset, int digit) const {
    const std::optional<int> y = rowY(byteOffset);
    if (!y) {
        return {};
    }
    const int column = layout().hexColumn(static_cast<int>(byteOffset % BytesPerRow)) + digit;
    const RowGeometry at = rowGeometry();
    return {at.columnX(column), *y, at.charWidth, at.rowHeight};
}

QRect ByteRowsView::charRect(std::uint64_t byteOffset) const {
    const std::optional<int> y = rowY(byteOffset);
    if (!y) {
        return {};
    }
    const int column = layout().charColumn(static_cast<int>(byteOffset % BytesPerRow));
    const RowGeometry at = rowGeometry();
    return {at.columnX(column), *y, at.charWidth, at.rowHeight};
}

std::optional<std::uint64_t> ByteRowsView::byteAt(QPoint point) const {
    if (m_failure || point.y() < 0) {
        return std::nullopt;
    }
    const RowGeometry at = rowGeometry();
    // Rows below the last shown one still map to file rows; the length check below drops those
    // past the end.
    const std::uint64_t row = m_topRow + static_cast<std::uint64_t>(point.y() / at.rowHeight);
    const int x = point.x() - at.columnX(0);
    if (x < 0) {
        return std::nullopt;
    }
    // Points on offsets, gaps or past the characters hit no byte.
    const std::optional<int> inRow = layout().byteAtColumn(x / at.charWidth);
    if (!inRow) {
        return std::nullopt;
    }
    const std::uint64_t byteOffset = row * BytesPerRow + static_cast<std::uint64_t>(*inRow);
    if (byteOffset >= m_length) {
        return std::nullopt;
    }
    return byteOffset;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> ByteRowsView::selection() const {
    return m_selection.range();
}

void ByteRowsView::select(std::uint64_t firstByte, std::uint64_t lastByte) {
    m_selection.select(firstByte, lastByte);
    viewport()->update();
}

QSize ByteRowsView::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {contentWidth() + frame + verticalScrollBar()->sizeHint().width(),
            RowsWanted * rowGeometry().rowHeight + frame};
}

void ByteRowsView::updateScrollBars() {
    const RowScrollSteps steps(maxTopRow());
    // This flag stops the setValue below from reaching onScrollBarMoved, which would call
    // setTopRow and reload again while placeRows is still running.
    m_settingScrollBar = true;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, steps.lastStep());
    vertical->setSingleStep(1);
    // The page step is counted in steps, not rows, so a page still moves about one screen when
    // each step covers several rows.
    vertical->setPageStep(static_cast<int>(
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rowsShown()) / steps.rowsPerStep())));
    vertical->setValue(steps.stepOf(m_topRow));
    QScrollBar* horizontal = horizontalScrollBar();
    // The horizontal range is in pixels, as rowGeometry subtracts its value from the left edge.
    horizontal->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(rowGeometry().charWidth);
    m_settingScrollBar = false;
}

void ByteRowsView::onScrollBarMoved(int value) {
    if (!m_settingScrollBar) {
        setTopRow(RowScrollSteps(maxTopRow()).rowOf(value));
    }
}

void ByteRowsView::setTopRow(std::uint64_t row) {
    // While the file cannot be shown a move only tries again, and the place to go back to is
    // the one shown last (or the hit's row, when nothing has been shown yet).
    if (!m_failure) {
        m_centreHit = false;
        // Large requests such as End's maximum value are clamped to the last top row.
        m_topRow = std::min(row, maxTopRow());
    }
    reload();
}

void ByteRowsView::scrollByRows(std::int64_t rows) {
    if (rows < 0) {
        // Moving up past the start stops at row 0 rather than wrapping.
        const auto up = static_cast<std::uint64_t>(-rows);
        setTopRow(m_topRow > up ? m_topRow - up : 0);
    } else {
        setTopRow(m_topRow + static_cast<std::uint64_t>(rows));
    }
}

void ByteRowsView::scrollContentsBy(int dx, int) {
    // Vertical moves read other rows (onScrollBarMoved); sideways ones only redraw.
    if (dx != 0) {
        viewport()->update();
    }
}

void ByteRowsView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // More or fewer rows fit: read what is shown now.
    reload();
}

void ByteRowsView::keyPressEvent(QKeyEvent* event) {
    // A page keeps one row of the previous screen in view.
    const int page = std::max(1, rowsShown() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        scrollByRows(-1);
        break;
    case Qt::Key_Down:
        scrollByRows(1);
        break;
    case Qt::Key_PageUp:
        scrollByRows(-page);
        break;
    case Qt::Key_PageDown:
        scrollByRows(page);
        break;
    case Qt::Key_Home:
        setTopRow(0);
        break;
    case Qt::Key_End:
        setTopRow(std::numeric_limits<std::uint64_t>::max());
        break;
    default:
        // Other keys go to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ByteRowsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const std::optional<std::uint64_t> byte = byteAt(event->position().toPoint());
    if (!byte) {
        // A click beside the bytes drops the selection.
        m_selection.clear();
    } else if ((event->modifiers() & Qt::ShiftModifier) && m_selection.hasAnchor()) {
        m_selection.extendTo(*byte);
    } else {
        // A plain click selects one byte and anchors the selection there for Shift+click and
        // dragging.
        m_selection.select(*byte, *byte);
    }
    viewport()->update();
}

void ByteRowsView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !m_selection.hasAnchor()) {
        return;
    }
    // Drag positions that hit no byte leave the selection as it was.
    if (const std::optional<std::uint64_t> byte = byteAt(event->position().toPoint())) {
        m_selection.extendTo(*byte);
        viewport()->update();
    }
}

void ByteRowsView::contextMenuEvent(QContextMenuEvent* event) {
    // The byte under the pointer is kept for Copy Offset, since the menu acts after the pointer
    // has moved.
    m_menuByte = byteAt(event->pos());
    m_copy->setEnabled(selection().has_value());
    m_copyOffset->setEnabled(m_menuByte.has_value());
    m_menu->popup(event->globalPos());
}

void ByteRowsView::copySelection() {
    const auto range = selection();
    if (!range || m_failure) {
        return;
    }
    // The selection range is inclusive: bytes 16 to 31 make 16.
    const std::uint64_t count = range->second - range->first + 1;
    if (count > MaxCopyBytes) {
        m_notice = QStringLiteral("Select at most %1 bytes to copy.").arg(MaxCopyBytes);
        emit stateChanged();
        return;
    }
    std::vector<std::uint8_t> bytes;
    try {
        // The bytes are read again from the file, because m_rows holds only the shown rows. The
        // callback ignores the length and asks for exactly the selection.
        bytes = ReadFileBytes(m_hit.filePath, [&](std::uint64_t) {
            return ByteSpan{range->first, count};
        });
    } catch (...) {
        // The file changed under the selection: say why nothing was copied, and show the file
        // as it is now.
        const Failure failure = CurrentFailure();
        reload();
        // When the reload fails too, its failure is painted in place of the rows, and the notice
        // is left empty.
        if (!m_failure) {
            m_notice = QStringLiteral("Nothing copied: ") +
                       QString::fromStdString(ErrorReportText(failure));
            emit stateChanged();
        }
        return;
    }
    // The copied text is upper-case hex with a blank between bytes: 0x0A and 0xFF give "0A FF".
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()))
                                .toHex(' ')
                                .toUpper();
    QApplication::clipboard()->setText(QString::fromLatin1(text));
}

void ByteRowsView::copyOffset() {
    if (m_menuByte) {
        // The copied offset is upper-case hex without leading zeros: byte 496 gives "1F0".
        QApplication::clipboard()->setText(OffsetText(*m_menuByte));
    }
}

QStringList ByteRowsView::shownLines() const {
    QStringList lines;
    const ByteRowLayout rows = layout();
    for (std::size_t row = 0; row < m_rows.rowCount(); ++row) {
        // These are the same lines paintEvent draws, as plain text.
        lines << m_rows.line(rows, row);
    }
    return lines;
}

void ByteRowsView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    if (m_failure) {
        painter.setPen(palette().color(QPalette::Text));
        // The error text is wrapped and centred within the viewport, inside the margins.
        painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(ErrorReportText(*m_failure)));
        return;
    }
    PaintByteRows(painter, palette(), rowGeometry(), layout(), m_rows, m_hit, m_selection);
}

} // namespace tamrack
