#pragma once

#include <QString>

namespace tamrack {

// How the drive box's current entry names a drive, which differs between systems:
// - Windows: the drive letter is the entry's first character, and "C" opens as "C:".
// - POSIX: there are no letters; the entry is the volume's root path, which stands for the
//   letter in messages ("Drive /media/usb: not ready!") and is the designation itself.

// What stands for the drive letter in the entry `entry`.
QString DriveLetterOf(const QString& entry);

// The designation that opens the drive named by `letter` (as DriveLetterOf gives it).
QString DriveDesignationOf(const QString& letter);

} // namespace tamrack
