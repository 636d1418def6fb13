#pragma once

#include <limits>

class QLineEdit;

namespace tamrack {

// The most characters (UTF-16 units) a one-line box holds: as many as Qt lets it.
inline constexpr int MaxBoxLength = std::numeric_limits<int>::max();

// What every one-line text box of the program does beyond Qt's line edit:
// - An Alt+key that no enabled control takes (a letter whose button is disabled, hidden or
//   absent) types nothing: Qt's line edit would insert the letter, so that Alt+P in the search
//   box silently changes the pattern to be searched.
// - No length limit: Qt's default of 32,767 characters cuts a pasted text without a word.
// - Line breaks in pasted or dropped text are dropped, as one-line fields commonly do: a path
//   copied from a terminal keeps its trailing line end, which no file name here ends with and
//   which the settings file could not keep.
void MakeOneLineBox(QLineEdit& box);

} // namespace tamrack
