#include "settings_place.h"

#include "shared/add_backslash.h"
#include "shared/ui/path_text.h"

#include <QDir>

#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace tamrack {

namespace {

QString absoluteFolder(const QByteArray& bytes) {
    const QString folder = PathFromBytes(bytes);
    return QDir::isAbsolutePath(folder) ? folder : QString();
}

} // namespace

SettingsPlace BuiltSettingsPlace() {
#ifdef TAMRACK_SETTINGS_PER_USER
    return SettingsPlace::PerUser;
#else
    return SettingsPlace::BesideProgram;
#endif
}

UserFolders UserFoldersFromEnvironment() {
    return UserFolders{qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME")};
}

QString SettingsFolder(SettingsPlace place, const QString& programFolder, const UserFolders& user) {
    if (place == SettingsPlace::BesideProgram) {
        return programFolder;
    }
    QString configHome = absoluteFolder(user.configHome);
    if (configHome.isEmpty()) {
        QString home = absoluteFolder(user.home);
        if (home.isEmpty()) {
            return {};
        }
        configHome = AddBackslash(home) + QStringLiteral(".config");
    }
    return AddBackslash(configHome) + QStringLiteral("tamrack");
}

void MakeFolderPath(const QString& folder) {
#ifdef _WIN32
    // Windows builds keep the settings beside the program, whose folder exists.
    Q_UNUSED(folder);
#else
    // Through the path's own bytes, one level at a time from the root: QDir::mkpath would
    // encode a name that is not UTF-8 into other bytes and cannot give a new folder mode 0700.
    const QByteArray path = PathToBytes(folder);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') {
            continue;
        }
        const QByteArray part = path.left(end);
        if (::mkdir(part.constData(), S_IRWXU) != 0 && errno != EEXIST) {
            return;
        }
    }
#endif
}

void PrepareSettingsFolder(const QString& settingsFile) {
    if (BuiltSettingsPlace() != SettingsPlace::PerUser || settingsFile.isEmpty()) {
        return;
    }
    const qsizetype separator = settingsFile.lastIndexOf(QLatin1Char(NativeSeparator));
    if (separator > 0) {
        MakeFolderPath(settingsFile.left(separator));
    }
}

} // namespace tamrack
