#include "settings_file.h"

#include "settings/settings_format.h"
#include "settings/settings_place.h"
#include "settings/settings_storage.h"
#include "shared/add_backslash.h"
#include "shared/ui/path_text.h"

#include <QDir>

#include <cstddef>

namespace tamrack {

namespace {

// A settings file holds a path, a search text and one digit. The boxes have no length limit,
// but 4 MiB still holds a search of four million hex digits; anything near this size is not one
// of ours, and a cap keeps a huge file from being read at start.
constexpr std::size_t MaxSettingsFileBytes = std::size_t{4} << 20;

// The file holds the bytes that (as for a file name) the path box's text stands for (see
// shared/ui/path_text.h): UTF-8, the system's code page on Linux and macOS, and a name that is not
// UTF-8 keeps its own bytes, so that it opens the same file after a restart. A lone surrogate that
// stands for no byte is written as "?".
std::string bytesOf(const QString& text) {
    return PathToBytes(text).toStdString();
}

QString fromFileText(const std::string& bytes) {
    return PathFromBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace

QString ProgramFolder() {
    return QDir::toNativeSeparators(ExecutableFolder());
}

QString FolderFile(QString folder, const QString& fileName) {
    return AddBackslash(folder) + fileName;
}

QString SettingsFileName(const QString& programFolder) {
    const QString folder =
        SettingsFolder(BuiltSettingsPlace(), programFolder, UserFoldersFromEnvironment());
    return folder.isEmpty() ? QString() : FolderFile(folder, QStringLiteral("Tamrack.cfg"));
}

QString DefaultSearchPath(const QString& programFolder) {
    return FolderFile(programFolder, QStringLiteral("dragonw2.nes"));
}

std::optional<WindowSettings> ReadSettingsFile(const QString& fileName) {
    if (fileName.isEmpty()) {
        return std::nullopt;
    }
    const auto bytes = ReadSmallRegularFile(bytesOf(fileName), MaxSettingsFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    const auto values = ParseSettings(*bytes);
    if (!values) {
        return std::nullopt;
    }
    return WindowSettings{fromFileText(values->path), fromFileText(values->search),
                          values->checkState};
}

std::optional<Failure> WriteSettingsFile(const QString& fileName, const WindowSettings& settings) {
    if (fileName.isEmpty()) {
        return MakeFailure(FailureNumber::BadFileName);
    }
    const SettingsValues values{bytesOf(settings.path), bytesOf(settings.search),
                                settings.checkState};
    return ReplaceFileWhole(bytesOf(fileName), FormatSettings(values));
}

} // namespace tamrack
