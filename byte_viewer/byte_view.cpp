/*
 * Shows a file's bytes in rows of BytesPerRow around a search hit, reading only the rows in view
 * again on every move, resize or change to the file. reload is the hub: showHit, setTopRow (from
 * keys and the scroll bar), resizeEvent and the FileChangeWatch all end there. It clamps the top
 * row, syncs the scroll bars and reads the bytes into m_shownBytes, recording either
 * m_shownFirstRow or a failure; paintEvent and shownLines draw only from that state. The geometry
 * helpers map between file offsets and viewport pixels through ByteRowLayout, with the horizontal
 * scroll bar shifting every column. The selection is an anchor and an end set by the mouse, and
 * copying reads the selected bytes from the file again rather than taking them from the rows
 * shown.
 */
#include "byte_view.h"

#include "byte_rows.h"
#include "file_change_watch.h"
#include "shared/searched_file.h"
#include "shared/ui/path_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace tamrack {

namespace {

// Room left of the offsets and right of the characters, in pixels.
constexpr int Margin = 4;
// Rows the window asks room for when it opens.
constexpr int RowsWanted = 24;

} // namespace

// Uses a fixed-pitch font, because every position here is a column times the width of '0'.
// StrongFocus lets the view take the keys that scroll it.
ByteView::ByteView(QWidget* parent) : QAbstractScrollArea(parent) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setStyleHint(QFont::Monospace);
    setFont(fixed);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setAccessibleName(QStringLiteral("Position in the file"));
    horizontalScrollBar()->setAccessibleName(QStringLiteral("Across the rows"));
    // A move of the scroll bar, by the user or by setValue, arrives here; updateScrollBars guards
    // its own setValue with m_settingScrollBar.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ByteView::onScrollBarMoved);

    m_copy = new QAction(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("copyBytes"));
    m_copy->setShortcut(QKeySequence::Copy);
    // WidgetShortcut limits Ctrl+C to while this view has focus, and addAction is what makes the
    // shortcut live outside the menu.
    m_copy->setShortcutContext(Qt::WidgetShortcut);
    addAction(m_copy);
    connect(m_copy, &QAction::triggered, this, &ByteView::copySelection);
    m_copyOffset = new QAction(QStringLiteral("Copy Offset"), this);
    m_copyOffset->setObjectName(QStringLiteral("copyByteOffset"));
    // Copy Offset has no shortcut: it copies the byte under the pointer when the menu opened
    // (m_menuByte), so it is reachable only from the menu.
    connect(m_copyOffset, &QAction::triggered, this, &ByteView::copyOffset);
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
    connect(m_watch, &FileChangeWatch::changed, this, &ByteView::reload);
}

ByteView::~ByteView() = default;

// A hit in the same file keeps the selection and the watch; another file clears both the anchor
// and the end, and watches the new path.
void ByteView::showHit(const FileHit& hit) {
    const bool otherFile = hit.filePath != m_hit.filePath;
    if (otherFile) {
        m_anchor.reset();
        m_selectionEnd.reset();
    }
    m_hit = hit;
    // Makes the next reload place the hit's row near the middle, whatever the top row was before.
    m_centreHit = true;
    if (otherFile) {
        m_watch->watch(m_hit.filePath);
    }
    reload();
}

void ByteView::reload() {
    if (m_hit.filePath.empty()) {
        return; // no hit shown yet
    }
    m_shownBytes.clear();
    // A notice lasts only until the next read, so a refused copy is not reported after the user
    // moves on.
    m_notice.clear();
    try {
        SearchedFile file;
        file.open(m_hit.filePath);
        const std::uint64_t length = file.length();
        // Fails when the file no longer holds the whole run of the hit, for example a hit at 100
        // with a run of 8 in a file now 104 bytes long.
        if (length < m_hit.byteOffset + m_hit.runLength) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
        m_length = length;
        if (m_centreHit) {
            // Centring: a hit at 4660 is in row 291; with 10 rows shown, 4 go above it, so the top
            // row is 287, which is then clamped so the last rows still fill the view.
            const std::uint64_t hitRow = m_hit.byteOffset / BytesPerRow;
            const auto above = static_cast<std::uint64_t>((rowsShown() - 1) / 2);
            m_topRow = hitRow > above ? hitRow - above : 0;
        }
        m_topRow = std::min(m_topRow, maxTopRow());
        updateScrollBars();
        const std::uint64_t first = m_topRow * BytesPerRow;
        // Reads one row beyond the rows that fit whole, for the partly visible row at the bottom,
        // but never past the file's end; with a length of 0 this is 0 bytes.
        const std::uint64_t wanted = std::min<std::uint64_t>(
            length - first, static_cast<std::uint64_t>(rowsShown() + 1) * BytesPerRow);
        m_shownBytes.resize(static_cast<std::size_t>(wanted));
        // A file shortened between its opening and this read must not show a short row as if
        // the file ended there.
        if (file.readAt(first, m_shownBytes) < wanted) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
        // Set only after a full read, so lineAt and paintEvent number the bytes from the row they
        // were actually read for.
        m_shownFirstRow = m_topRow;
        m_failure.reset();
    } catch (...) {
        m_shownBytes.clear();
        m_failure = CurrentFailure();
    }
    // The watch follows the file that has the name now: one made again or renamed over the
    // old one, or none while the name is free.
    m_watch->rewatch();
    viewport()->update();
    emit stateChanged();
}

// Rounds up: 33 bytes make 2 full rows and 1 of a single byte, 3 in all.
std::uint64_t ByteView::rowCount() const {
    return m_length / BytesPerRow + (m_length % BytesPerRow != 0 ? 1 : 0);
}

// The top row that still fills the view with rows, or 0 when the whole file fits: 3 rows with 10
// shown give 0.
std::uint64_t ByteView::maxTopRow() const {
    const std::uint64_t rows = rowCount();
    const auto shown = static_cast<std::uint64_t>(rowsShown());
    return rows > shown ? rows - shown : 0;
}

int ByteView::rowHeight() const {
    // A pixel above and below the text, so a marked cell shows its colour around the glyph.
    return fontMetrics().height() + 2;
}

int ByteView::charWidth() const {
    // At least 1 pixel, so byteAt and the column arithmetic never divide by zero.
    return std::max(1, fontMetrics().horizontalAdvance(QLatin1Char('0')));
}

ByteRowLayout ByteView::layout() const {
    // The layout is built from the file's length, so the widths of the columns, and contentWidth
    // with them, can change when the length does.
    return ByteRowLayout(m_length);
}

int ByteView::contentWidth() const {
    return 2 * Margin + layout().columns() * charWidth();
}

int ByteView::rowsShown() const {
    // At least 1, even when the viewport is shorter than a row.
    return std::max(1, viewport()->height() / rowHeight());
}

int ByteView::columnX(int column) const {
    // Subtracting the horizontal scroll value slides every column left as the view scrolls
    // sideways.
    return Margin + column * charWidth() - horizontalScrollBar()->value();
}

std::optional<int> ByteView::rowY(std::uint64_t byteOffset) const {
    if (m_failure || byteOffset >= m_length) {
        return std::nullopt;
    }
    const std::uint64_t row = byteOffset / BytesPerRow;
    // The row just below the last whole one counts too, matching the extra row reload reads; rows
    // above the top or further down give nothing.
    if (row < m_topRow || row - m_topRow > static_cast<std::uint64_t>(rowsShown())) {
        return std::nullopt;
    }
    return static_cast<int>(row - m_topRow) * rowHeight();
}

QRect ByteView::digitRect(std::uint64_t byteOffset, int digit) const {
    const std::optional<int> y = rowY(byteOffset);
    if (!y) {
        return {};
    }
    const int column = layout().hexColumn(static_cast<int>(byteOffset % BytesPerRow)) + digit;
    return {columnX(column), *y, charWidth(), rowHeight()};
}

QRect ByteView::charRect(std::uint64_t byteOffset) const {
    const std::optional<int> y = rowY(byteOffset);
    if (!y) {
        return {};
    }
    const int column = layout().charColumn(static_cast<int>(byteOffset % BytesPerRow));
    return {columnX(column), *y, charWidth(), rowHeight()};
}

std::optional<std::uint64_t> ByteView::byteAt(QPoint point) const {
    if (m_failure || point.y() < 0) {
        return std::nullopt;
    }
    // Rows come from the height alone; only the file's length limits them, not the rows shown.
    const std::uint64_t row = m_topRow + static_cast<std::uint64_t>(point.y() / rowHeight());
    const int x = point.x() - columnX(0);
    if (x < 0) {
        return std::nullopt;
    }
    // Columns that hold no byte, such as the offset or the blanks between cells, give nothing.
    const std::optional<int> inRow = layout().byteAtColumn(x / charWidth());
    if (!inRow) {
        return std::nullopt;
    }
    const std::uint64_t byteOffset = row * BytesPerRow + static_cast<std::uint64_t>(*inRow);
    if (byteOffset >= m_length) {
        return std::nullopt;
    }
    return byteOffset;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> ByteView::selection() const {
    if (!m_anchor || !m_selectionEnd) {
        return std::nullopt;
    }
    // Orders the anchor and the end, so a selection dragged backwards reads the same as one
    // dragged forwards; both ends are included.
    return std::pair{std::min(*m_anchor, *m_selectionEnd), std::max(*m_anchor, *m_selectionEnd)};
}

void ByteView::select(std::uint64_t firstByte, std::uint64_t lastByte) {
    m_anchor = firstByte;
    m_selectionEnd = lastByte;
    viewport()->update();
}

QColor ByteView::runColour() {
    return {0xFF, 0xEE, 0xA8};
}

QColor ByteView::comparedColour() {
    return {0xFF, 0xB0, 0x50};
}

QSize ByteView::sizeHint() const {
    const int frame = 2 * frameWidth();
    return {contentWidth() + frame + verticalScrollBar()->sizeHint().width(),
            RowsWanted * rowHeight() + frame};
}

void ByteView::updateScrollBars() {
    // RowScrollSteps maps the 64-bit row numbers onto the int range of a scroll bar, several rows
    // to a step when the file has more rows than steps.
    const RowScrollSteps steps(maxTopRow());
    // setValue below emits valueChanged; without this flag onScrollBarMoved would call setTopRow,
    // and so reload and this method again, from inside reload.
    m_settingScrollBar = true;
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, steps.lastStep());
    vertical->setSingleStep(1);
    vertical->setPageStep(static_cast<int>(
        std::max<std::uint64_t>(1, static_cast<std::uint64_t>(rowsShown()) / steps.rowsPerStep())));
    vertical->setValue(steps.stepOf(m_topRow));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(0, std::max(0, contentWidth() - viewport()->width()));
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(charWidth());
    m_settingScrollBar = false;
}

void ByteView::onScrollBarMoved(int value) {
    if (!m_settingScrollBar) {
        setTopRow(RowScrollSteps(maxTopRow()).rowOf(value));
    }
}

void ByteView::setTopRow(std::uint64_t row) {
    // While the file cannot be shown a move only tries again, and the place to go back to is
    // the one shown last (or the hit's row, when nothing has been shown yet).
    if (!m_failure) {
        m_centreHit = false;
        m_topRow = std::min(row, maxTopRow());
    }
    reload();
}

// Going up stops at row 0 instead of wrapping; going down relies on setTopRow to clamp to
// maxTopRow.
void ByteView::scrollByRows(std::int64_t rows) {
    if (rows < 0) {
        const auto up = static_cast<std::uint64_t>(-rows);
        setTopRow(m_topRow > up ? m_topRow - up : 0);
    } else {
        setTopRow(m_topRow + static_cast<std::uint64_t>(rows));
    }
}

void ByteView::scrollContentsBy(int dx, int) {
    // Vertical moves read other rows (onScrollBarMoved); sideways ones only redraw.
    if (dx != 0) {
        viewport()->update();
    }
}

void ByteView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // More or fewer rows fit: read what is shown now.
    reload();
}

void ByteView::keyPressEvent(QKeyEvent* event) {
    // A page moves one row fewer than are shown, so one row stays in view across the move.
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
        // The largest value is clamped by setTopRow to maxTopRow, so End shows the last rows of
        // the file.
        setTopRow(std::numeric_limits<std::uint64_t>::max());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ByteView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const std::optional<std::uint64_t> byte = byteAt(event->position().toPoint());
    // A press off any byte clears the selection; Shift with an existing anchor moves only the end,
    // and any other press starts a new selection of one byte.
    if (!byte) {
        m_anchor.reset();
        m_selectionEnd.reset();
    } else if ((event->modifiers() & Qt::ShiftModifier) && m_anchor) {
        m_selectionEnd = byte;
    } else {
        m_anchor = byte;
        m_selectionEnd = byte;
    }
    viewport()->update();
}

void ByteView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !m_anchor) {
        return;
    }
    // Points off a byte leave the end where it was, so the drag keeps its last byte.
    if (const std::optional<std::uint64_t> byte = byteAt(event->position().toPoint())) {
        m_selectionEnd = byte;
        viewport()->update();
    }
}

void ByteView::contextMenuEvent(QContextMenuEvent* event) {
    m_menuByte = byteAt(event->pos());
    // Copy is enabled only with a selection; the aboutToHide connection in the constructor enables
    // it again for Ctrl+C.
    m_copy->setEnabled(selection().has_value());
    m_copyOffset->setEnabled(m_menuByte.has_value());
    m_menu->popup(event->globalPos());
}

void ByteView::copySelection() {
    const auto range = selection();
    if (!range || m_failure) {
        return;
    }
    // Both ends are included: bytes 16 to 31 make a count of 16.
    const std::uint64_t count = range->second - range->first + 1;
    if (count > MaxCopyBytes) {
        m_notice = QStringLiteral("Select at most %1 bytes to copy.").arg(MaxCopyBytes);
        emit stateChanged();
        return;
    }
    QByteArray bytes(static_cast<qsizetype>(count), '\0');
    try {
        SearchedFile file;
        file.open(m_hit.filePath);
        const std::size_t got =
            file.readAt(range->first, {reinterpret_cast<std::uint8_t*>(bytes.data()),
                                       static_cast<std::size_t>(count)});
        if (got < count) {
            ThrowFailure(FailureNumber::InputPastEndOfFile);
        }
    } catch (...) {
        // The file changed under the selection: say why nothing was copied, and show the file
        // as it is now.
        const Failure failure = CurrentFailure();
        // reload shows the file as it is now; if that read fails too, its failure is shown instead
        // of the notice.
        reload();
        if (!m_failure) {
            m_notice = QStringLiteral("Nothing copied: ") +
                       QString::fromStdString(ErrorReportText(failure));
            emit stateChanged();
        }
        return;
    }
    // Upper-case hex pairs separated by spaces, so bytes 0x0a and 0xff are copied as "0A FF".
    QApplication::clipboard()->setText(QString::fromLatin1(bytes.toHex(' ').toUpper()));
}

void ByteView::copyOffset() {
    if (m_menuByte) {
        QApplication::clipboard()->setText(OffsetText(*m_menuByte));
    }
}

QStringList ByteView::shownLines() const {
    QStringList lines;
    for (std::size_t start = 0; start < m_shownBytes.size(); start += BytesPerRow) {
        lines << lineAt(start);
    }
    return lines;
}

QString ByteView::lineAt(std::size_t start) const {
    // The last row read can hold fewer than BytesPerRow bytes; its file offset comes from
    // m_shownFirstRow, not from m_topRow.
    const std::size_t count = std::min<std::size_t>(BytesPerRow, m_shownBytes.size() - start);
    return layout().line(m_shownFirstRow * BytesPerRow + start,
                         {m_shownBytes.data() + start, count});
}

void ByteView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    // With a failure there are no bytes, and its report text fills the viewport, centred and
    // wrapped.
    if (m_failure) {
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(viewport()->rect().adjusted(Margin, Margin, -Margin, -Margin),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         QString::fromStdString(ErrorReportText(*m_failure)));
        return;
    }
    const int height = rowHeight();
    const int width = charWidth();
    const int ascent = fontMetrics().ascent();
    const ByteRowLayout rows = layout();
    const auto range = selection();
    const auto selected = [&](std::uint64_t at) {
        return range && at >= range->first && at <= range->second;
    };
    const std::uint64_t runEnd = m_hit.byteOffset + m_hit.runLength;
    const auto inRun = [&](std::uint64_t at) { return at >= m_hit.byteOffset && at < runEnd; };
    const auto compared = [&](int digit) {
        // Low compares the low hex digit (digit 1), High the high one (digit 0), and Whole both.
        switch (m_hit.bits) {
        case BitChoice::Low:
            return digit == 1;
        case BitChoice::High:
            return digit == 0;
        case BitChoice::Whole:
            break;
        }
        return true;
    };
    const QColor plainPen = colours.color(QPalette::Text);
    const std::size_t shown = m_shownBytes.size();
    for (std::size_t start = 0; start < shown; start += BytesPerRow) {
        const QString line = lineAt(start);
        const std::uint64_t rowOffset = (m_shownFirstRow * BytesPerRow) + start;
        const int y = static_cast<int>(start / BytesPerRow) * height;
        // The extra pixel matches the one rowHeight adds above the text.
        const int baseline = y + 1 + ascent;
        painter.setPen(plainPen);
        painter.drawText(QPoint(columnX(0), baseline), line.left(rows.offsetDigits()));
        const int inThisRow = static_cast<int>(std::min<std::size_t>(BytesPerRow, shown - start));
        for (int i = 0; i < inThisRow; ++i) {
            const std::uint64_t at = rowOffset + static_cast<std::uint64_t>(i);
            const int hexX = columnX(rows.hexColumn(i));
            const int charX = columnX(rows.charColumn(i));
            // The blank after a byte takes the mark when the next byte has the same, so a run
            // or a selection reads as one band.
            const bool nextInRow = i + 1 < inThisRow && i + 1 != BytesPerRow / 2;
            const bool bandGoesOn =
                nextInRow &&
                (selected(at) ? selected(at + 1) : inRun(at) && inRun(at + 1) && !selected(at + 1));
            const int cells = bandGoesOn ? 3 : 2;
            QColor pen = plainPen;
            // The selection's highlight wins over the run's mark, so a selected run byte shows
            // only the underline below.
            if (selected(at)) {
                painter.fillRect(hexX, y, cells * width, height,
                                 colours.color(QPalette::Highlight));
                painter.fillRect(charX, y, width, height, colours.color(QPalette::Highlight));
                pen = colours.color(QPalette::HighlightedText);
            } else if (inRun(at)) {
                painter.fillRect(hexX, y, cells * width, height, runColour());
                painter.fillRect(charX, y, width, height, runColour());
                for (int digit = 0; digit < 2; ++digit) {
                    if (compared(digit)) {
                        painter.fillRect(hexX + digit * width, y, width, height, comparedColour());
                    }
                }
                // Black text, because the run colours are fixed and do not follow the palette.
                pen = Qt::black;
            }
            painter.setPen(pen);
            for (int digit = 0; digit < 2; ++digit) {
                const int x = hexX + digit * width;
                painter.drawText(QPoint(x, baseline), QString(line[rows.hexColumn(i) + digit]));
                // Underlined too, so the compared half shows inside a selection and without
                // telling colours apart.
                if (inRun(at) && compared(digit)) {
                    // A line one pixel high, two pixels above the bottom of the row, drawn in the
                    // text's colour.
                    painter.fillRect(x, y + height - 2, width, 1, pen);
                }
            }
            painter.drawText(QPoint(charX, baseline), QString(line[rows.charColumn(i)]));
        }
    }
}

} // namespace tamrack
