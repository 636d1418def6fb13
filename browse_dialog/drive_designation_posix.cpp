/*
 * An entry stands for its own letter and opens as itself, with nothing split off.
 */
#include "drive_designation.h"

namespace tamrack {

QString DriveLetterOf(const QString& entry) {
    return entry;
}

QString DriveDesignationOf(const QString& letter) {
    return letter;
}

} // namespace tamrack
