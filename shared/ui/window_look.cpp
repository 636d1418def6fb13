/*
 * Converts layouts designed in twips to pixels, and builds the one font both windows share, with
 * two fallback families behind MS Sans Serif.
 */
#include "window_look.h"

#include <QStringList>

#include <cmath>

namespace tamrack {

QRect FromTwips(int left, int top, int width, int height) {
    // Divides by 15 and rounds: 1500 twips give 100 px, and 22 twips give 1.47, so 1.
    const auto px = [](int twips) { return static_cast<int>(std::lround(twips / 15.0)); };
    return {px(left), px(top), px(width), px(height)};
}

QFont WindowFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSizeF(8.25);
    return font;
}

} // namespace tamrack
