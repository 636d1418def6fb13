#include "browse_dialog/drive_designation.h"

namespace tamrack {

namespace {

// "c:" or "c: [SYSTEM]": a letter, then ":", then nothing or the rest of the entry.
bool namesDriveByLetter(const QString& entry) {
    return entry.size() >= 2 && entry.at(0).isLetter() && entry.at(0).unicode() < 0x80 &&
           entry.at(1) == QLatin1Char(':');
}

} // namespace

QString DriveLetterOf(const QString& entry) {
    return namesDriveByLetter(entry) ? entry.left(1) : entry;
}

QString DriveDesignationOf(const QString& letter) {
    if (letter.size() == 1 && letter.at(0).isLetter() && letter.at(0).unicode() < 0x80) {
        return letter + QLatin1Char(':');
    }
    return letter;
}

} // namespace tamrack
