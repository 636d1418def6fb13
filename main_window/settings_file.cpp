#include "settings_file.h"

#include "main_window/settings_format.h"
#include "main_window/settings_storage.h"
#include "shared/add_backslash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstddef>

namespace tamrack {

namespace {

// A settings file holds a path, a search text and one digit. The boxes have no length limit,
// but 4 MiB still holds a search of four million hex digits; anything near this size is not one
// of ours, and a cap keeps a huge file from being read at start.
constexpr std::size_t MaxSettingsFileBytes = std::size_t{4} << 20;

// The system's 8-bit code page: the ANSI code page on Windows, UTF-8 on Linux and macOS.
// A character it cannot hold is written as "?". Qt's UTF-8 encoder would write U+FFFD for an
// unpaired surrogate, the one thing UTF-8 cannot hold, so those become "?" first.
std::string toCodePage(QString text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QLatin1Char('?');
        }
    }
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

QString fromCodePage(const std::string& bytes) {
    QStringDecoder decoder(QStringConverter::System);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string nativePathBytes(const QString& fileName) {
    return QFile::encodeName(fileName).toStdString();
}

} // namespace

QString ProgramFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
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
    const auto bytes = ReadSmallRegularFile(nativePathBytes(fileName), MaxSettingsFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    const auto values = ParseSettings(*bytes);
    if (!values) {
        return std::nullopt;
    }
    return WindowSettings{fromCodePage(values->path), fromCodePage(values->search),
                          values->checkState};
}

std::optional<Failure> WriteSettingsFile(const QString& fileName, const WindowSettings& settings) {
    if (fileName.isEmpty()) {
        return MakeFailure(FailureNumber::BadFileName);
    }
    const SettingsValues values{toCodePage(settings.path), toCodePage(settings.search),
                                settings.checkState};
    return ReplaceFileWhole(nativePathBytes(fileName), FormatSettings(values));
}

} // namespace tamrack
