#pragma once

#include <QString>

#include <cstdint>

// The browse dialog's result, handed to the main window. Both variables live for the whole run;
// the dialog writes them and the main window only reads them.
namespace tamrack::mdlBrowse {

// Truth values shared between windows: readers test for 0.
inline constexpr std::int16_t TrueValue = -1;
inline constexpr std::int16_t FalseValue = 0;

// The path chosen with OK: the file list's folder, a separator unless the folder already ends in
// one, and the selected file's name (none when no file was selected). Only OK writes it, so a
// cancelled showing leaves the path of the last OK, or the empty text.
inline QString BrowsePath;

// TrueValue from the moment the dialog is loaded and after Cancel; FalseValue after OK only.
inline std::int16_t BrowseCancelled = FalseValue;

} // namespace tamrack::mdlBrowse
