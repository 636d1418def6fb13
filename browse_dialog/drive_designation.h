#pragma once

#include <QString>

namespace tamrack {

// How the drive box's current entry names a drive:
// - a drive letter (Windows): the entry's first character is the letter ("c: [SYSTEM]"), and
//   the letter c opens as "c:";
// - a volume's root path (POSIX, which has no letters): the whole entry stands for the letter in
//   messages ("Drive /media/usb: not ready!") and is the designation itself.
// A root path starts with "/", so the two never meet, and both are read the same on every
// system: a test on one sees what the other offers.

// What stands for the drive letter in the entry `entry`.
QString DriveLetterOf(const QString& entry);

// The designation that opens the drive named by `letter` (as DriveLetterOf gives it).
QString DriveDesignationOf(const QString& letter);

} // namespace tamrack
