#include "settings_file.h"

#include "settings/settings_format.h"
#include "settings/settings_place.h"
#include "settings/settings_storage.h"
#include "shared/add_backslash.h"
#include "shared/ui/path_text.h"
#include "shared/ui/text_box.h"
#include "shared/utf8.h"

#include <QDir>

#include <cstdint>
#include <new>

namespace tamrack {

namespace {

// Whatever the window writes must read back, and the boxes have no length limit of their own
// (shared/ui/text_box.h): a box's character becomes at most three bytes in the file, so the
// longest file the window can write is two full boxes and the check box's line.
constexpr std::uint64_t MostBytesWritten = 2 * 3 * std::uint64_t{MaxBoxLength} + 3 * 2 + 1;

// Which files are read at start. Up to 4 MiB (a search text of four million digits) any file;
// a longer one only when it ends as every file the window writes ends, so that a huge file that
// is not ours (a sparse file of zeros, a disk image put there by mistake) is turned away after
// five bytes instead of being read whole at every start.
constexpr RegularFileLimits SettingsFileLimits{std::uint64_t{4} << 20, MostBytesWritten,
                                               FormattedTailLength, EndsAsFormatted};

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
    try {
        const auto bytes = ReadSmallRegularFile(bytesOf(fileName), SettingsFileLimits);
        if (!bytes) {
            return std::nullopt;
        }
        const auto values = ParseSettings(*bytes);
        if (!values) {
            return std::nullopt;
        }
        return WindowSettings{fromFileText(values->path), fromFileText(values->search),
                              values->checkState};
    } catch (const std::bad_alloc&) {
        // A file too long for the memory left: the defaults, as for any file that cannot be read.
        return std::nullopt;
    }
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
