#pragma once

#include "byte_viewer/byte_rows.h"

#include <QColor>

class QPainter;
class QPalette;

namespace tamrack {

class ByteSelection;
struct FileHit;
struct ShownRows;

// Where the rows stand in the viewport, in pixels.
struct RowGeometry {
    int rowHeight = 1;
    int charWidth = 1;
    // From a row's top to the baseline of its text.
    int baseline = 0;
    // The left edge of the first character column, moved by a sideways scroll.
    int left = 0;

    int columnX(int column) const { return left + column * charWidth; }
};

// The background of the run's bytes and of their compared halves; the text on both is black,
// so both stay readable under any colour scheme.
QColor RunColour();
QColor ComparedColour();

// Draws `rows` from the top of the viewport down, each as `layout` sets it out. The bytes of
// `hit`'s run are marked, and within each of them the half the search compared (the whole byte
// when whole bytes were compared), also underlined; selected bytes take the palette's
// highlight instead of the run's mark.
void PaintByteRows(QPainter& painter, const QPalette& colours, const RowGeometry& geometry,
                   const ByteRowLayout& layout, const ShownRows& rows, const FileHit& hit,
                   const ByteSelection& selection);

} // namespace tamrack
