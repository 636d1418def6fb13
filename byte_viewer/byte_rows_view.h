#pragma once

#include "byte_viewer/byte_rows.h"
#include "byte_viewer/byte_rows_painter.h"
#include "byte_viewer/byte_selection.h"
#include "byte_viewer/file_bytes.h"
#include "byte_viewer/file_hit.h"
#include "byte_viewer/shown_rows.h"
#include "shared/failure.h"

#include <QAbstractScrollArea>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>

class QAction;
class QMenu;

namespace tamrack {

class FileChangeWatch;

// The bytes of one file around a hit, 16 to a row: the row's offset, the bytes in hex and
// their printable characters. The hit's run is marked, and within each of its bytes the half
// the search compared (the whole byte when whole bytes were compared).
//
// The file can be of any size: rows are counted in 64 bits, and only the rows shown are read
// (ReadFileBytes), each time the view moves and whenever the file changes, so the view shows
// the file as it is now or says why it cannot. Nothing is ever written.
class ByteRowsView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int BytesPerRow = ByteRowLayout::BytesPerRow;
    // Most bytes one copy takes: the text is three times as long, and it all goes through
    // the clipboard at once.
    static constexpr std::uint64_t MaxCopyBytes = std::uint64_t{1} << 20;

    explicit ByteRowsView(QWidget* parent = nullptr);
    ~ByteRowsView() override;

    // Shows `hit` in its file, its row centred, and reads the file as it is now.
    void showHit(const FileHit& hit);
    const FileHit& hit() const { return m_hit; }
    // Reads the shown rows again.
    void reload();

    // The failure of the last read; while there is one, no bytes are shown.
    const std::optional<Failure>& failure() const { return m_failure; }
    // A word for the user about the last command that did nothing (a copy too large).
    const QString& notice() const { return m_notice; }
    // The file's length at the last read that succeeded.
    std::uint64_t fileLength() const { return m_length; }
    std::uint64_t topRow() const { return m_topRow; }
    // Rows that fit whole, at least one.
    int rowsShown() const;

    // Where a hex digit (0 the high one, 1 the low one) or the character of a byte is drawn,
    // in viewport coordinates; empty when that byte is not shown.
    QRect digitRect(std::uint64_t byteOffset, int digit) const;
    QRect charRect(std::uint64_t byteOffset) const;
    // The byte whose hex digits or character are at `point` in the viewport.
    std::optional<std::uint64_t> byteAt(QPoint point) const;
    // The rows shown, as text: the offset, the hex digits and the characters, each at the
    // column it is drawn at.
    QStringList shownLines() const;
    // The selected bytes, first and last; nothing while none is selected.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selection() const;
    void select(std::uint64_t firstByte, std::uint64_t lastByte);

    // The marks of the run and of its compared halves (RunColour, ComparedColour).
    static QColor runColour() { return RunColour(); }
    static QColor comparedColour() { return ComparedColour(); }

    QSize sizeHint() const override;

signals:
    // After every read, whether it gave bytes or a failure, and after a notice.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    std::uint64_t rowCount() const;
    std::uint64_t maxTopRow() const;
    RowGeometry rowGeometry() const;
    ByteRowLayout layout() const;
    int contentWidth() const;
    // The top of a shown row in viewport coordinates; nothing for a row not shown.
    std::optional<int> rowY(std::uint64_t byteOffset) const;
    // The bytes to read for the rows shown, once the file's length is known; moves the top
    // row into the file.
    ByteSpan placeRows(std::uint64_t fileLength);
    void setTopRow(std::uint64_t row);
    void scrollByRows(std::int64_t rows);
    void onScrollBarMoved(int value);
    void updateScrollBars();
    void copySelection();
    void copyOffset();

    FileHit m_hit;
    std::uint64_t m_length = 0;
    std::uint64_t m_topRow = 0;
    // Set when a hit is shown, so that a resize before the user moves keeps its row centred.
    bool m_centreHit = false;
    bool m_settingScrollBar = false;
    ShownRows m_rows;
    std::optional<Failure> m_failure;
    QString m_notice;
    ByteSelection m_selection;
    std::optional<std::uint64_t> m_menuByte;
    QAction* m_copy = nullptr;
    QAction* m_copyOffset = nullptr;
    QMenu* m_menu = nullptr;
    FileChangeWatch* m_watch = nullptr;
};

} // namespace tamrack
