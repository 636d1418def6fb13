/*
 * Paints the shown rows one character at a time, so each byte's cells can take their own
 * background and pen. Each row first draws its offset in the plain text colour. Then each byte
 * either takes the selection highlight, takes the run's mark, or stays plain; its hex and
 * character cells are filled to match, and its two digits and character are drawn from the row's
 * line. The selection wins over the run's colours, but the underline of the compared half is drawn
 * in both cases.
 */
#include "byte_viewer/byte_rows_painter.h"

#include "byte_viewer/byte_selection.h"
#include "byte_viewer/file_hit.h"
#include "byte_viewer/shown_rows.h"

#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tamrack {

QColor RunColour() {
    return {0xFF, 0xEE, 0xA8};
}

QColor ComparedColour() {
    return {0xFF, 0xB0, 0x50};
}

void PaintByteRows(QPainter& painter, const QPalette& colours, const RowGeometry& geometry,
                   const ByteRowLayout& layout, const ShownRows& rows, const FileHit& hit,
                   const ByteSelection& selection) {
    constexpr int BytesPerRow = ByteRowLayout::BytesPerRow;
    const int height = geometry.rowHeight;
    const int width = geometry.charWidth;
    const auto selected = [&](std::uint64_t at) { return selection.contains(at); };
    const std::uint64_t runEnd = hit.byteOffset + hit.runLength;
    const auto inRun = [&](std::uint64_t at) { return at >= hit.byteOffset && at < runEnd; };
    // Digit 0 is a byte's high hex digit and digit 1 its low one. A whole-byte hit marks both.
    const auto compared = [&](int digit) {
        switch (hit.bits) {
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
    for (std::size_t row = 0; row < rows.rowCount(); ++row) {
        const QString line = rows.line(layout, row);
        const std::uint64_t rowOffset = rows.rowOffset(row);
        // Rows are placed by their index among the shown rows, so row 0 sits at the viewport's top
        // whatever file row it holds.
        const int y = static_cast<int>(row) * height;
        const int baseline = y + geometry.baseline;
        painter.setPen(plainPen);
        painter.drawText(QPoint(geometry.columnX(0), baseline), line.left(layout.offsetDigits()));
        const int inThisRow = static_cast<int>(rows.rowBytes(row).size());
        for (int i = 0; i < inThisRow; ++i) {
            const std::uint64_t at = rowOffset + static_cast<std::uint64_t>(i);
            const int hexX = geometry.columnX(layout.hexColumn(i));
            const int charX = geometry.columnX(layout.charColumn(i));
            // The blank after a byte takes the mark when the next byte has the same, so a run
            // or a selection reads as one band.
            const bool nextInRow = i + 1 < inThisRow && i + 1 != BytesPerRow / 2;
            const bool bandGoesOn =
                nextInRow &&
                (selected(at) ? selected(at + 1) : inRun(at) && inRun(at + 1) && !selected(at + 1));
            // Three cells cover the two digits and the blank after them; two cells leave the blank
            // unfilled.
            const int cells = bandGoesOn ? 3 : 2;
            QColor pen = plainPen;
            if (selected(at)) {
                painter.fillRect(hexX, y, cells * width, height,
                                 colours.color(QPalette::Highlight));
                painter.fillRect(charX, y, width, height, colours.color(QPalette::Highlight));
                pen = colours.color(QPalette::HighlightedText);
            } else if (inRun(at)) {
                painter.fillRect(hexX, y, cells * width, height, RunColour());
                painter.fillRect(charX, y, width, height, RunColour());
                for (int digit = 0; digit < 2; ++digit) {
                    if (compared(digit)) {
                        // The compared half is filled on top of the run's colour in its own cell
                        // only.
                        painter.fillRect(hexX + digit * width, y, width, height, ComparedColour());
                    }
                }
                pen = Qt::black;
            }
            painter.setPen(pen);
            for (int digit = 0; digit < 2; ++digit) {
                const int x = hexX + digit * width;
                // Each digit is drawn in its own cell from the precomputed line, so the x
                // positions match the fills exactly.
                painter.drawText(QPoint(x, baseline), QString(line[layout.hexColumn(i) + digit]));
                // Underlined too, so the compared half shows inside a selection and without
                // telling colours apart.
                if (inRun(at) && compared(digit)) {
                    // A one-pixel line, two pixels above the row's bottom, in the same pen as the
                    // digit.
                    painter.fillRect(x, y + height - 2, width, 1, pen);
                }
            }
            painter.drawText(QPoint(charX, baseline), QString(line[layout.charColumn(i)]));
        }
    }
}

} // namespace tamrack
