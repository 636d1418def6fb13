#include "settings_file.h"

#include "settings/settings_format.h"
#include "settings/settings_storage.h"
#include "shared/add_backslash.h"
#include "shared/ui/path_text.h"
#include "shared/utf8.h"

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
//
// On Windows, names are UTF-16 and the program declares UTF-8 as its code page: the file holds
// UTF-8, and every lone surrogate, which UTF-8 cannot hold, is written as "?" (as toUtf8 does). A
// file that is not UTF-8 was written by an older program in the system's ANSI code page, and is
// read in that code page.
std::string bytesOf(const QString& text) {
#ifdef Q_OS_WIN
    return text.toUtf8().toStdString();
#else
    return PathToBytes(text).toStdString();
#endif
}

QString fromFileText(const std::string& bytes) {
#ifdef Q_OS_WIN
    if (!IsValidUtf8(bytes)) {
        if (const auto text = DecodeAnsiCodePage(bytes)) {
            return QString::fromStdU16String(*text);
        }
    }
#endif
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
    return FolderFile(programFolder, QStringLiteral("Tamrack.cfg"));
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
