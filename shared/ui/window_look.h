#pragma once

// What both windows share of their look: the unit their layouts are designed in and the font
// the captions are sized for.

#include <QFont>
#include <QRect>

namespace tamrack {

// Converts a rectangle designed in twips (15 to the device-independent pixel), rounding each
// value to the nearest pixel.
QRect FromTwips(int left, int top, int width, int height);

// An 8-point sans serif: the captions are sized for it, and a larger default font cuts them.
// Where "MS Sans Serif" is missing, Liberation Sans stands in (close in width), then DejaVu Sans
// Condensed, which every Debian machine has.
QFont WindowFont();

} // namespace tamrack
