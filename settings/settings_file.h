#pragma once

// The settings file "Tamrack.cfg", beside the executable or per user (settings_place.h): three
// lines (path box, search box, check box state), each ended by CR LF. The texts are kept as the
// bytes they stand for (see shared/ui/path_text.h), so a path that is not UTF-8 survives a restart.

#include "shared/failure.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tamrack {

struct WindowSettings {
    QString path;
    QString search;
    std::int32_t checkState = 0; // 0 unchecked, 1 checked, 2 grayed
};

// The folder that holds the executable, with the platform's separators.
QString ProgramFolder();
// `folder` joined with `fileName` through AddBackslash.
QString FolderFile(QString folder, const QString& fileName);
// "Tamrack.cfg" in the folder this build keeps it in (settings_place.h): the program folder (or
// `programFolder`, where a test puts it), or the user's own; empty when a per-user build finds
// no home folder, which reads as no file and fails to write.
QString SettingsFileName(const QString& programFolder = ProgramFolder());
// "dragonw2.nes" in the program folder: the path box's default.
QString DefaultSearchPath(const QString& programFolder = ProgramFolder());

// The three values, or nothing when the file cannot be read completely or breaks the rules.
std::optional<WindowSettings> ReadSettingsFile(const QString& fileName);

// Replaces the file whole with the three lines, or leaves the old file as it was. Returns the
// failure when it could not.
std::optional<Failure> WriteSettingsFile(const QString& fileName, const WindowSettings& settings);

} // namespace tamrack
