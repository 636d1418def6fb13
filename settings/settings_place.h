#pragma once

// Where the settings file lives. A copy run from a folder its user owns (a build folder, a
// portable copy, tools/install-user.sh) keeps it beside the executable. A copy installed for
// every user of the machine (the Debian package, in /usr/bin) cannot: a user may not write
// there, and root would litter it. That build keeps one file per user, in the user's
// configuration folder. The build option TAMRACK_SYSTEM_INSTALL picks the rule; this is the one
// place that applies it, whatever system finds the program's folder.

#include <QByteArray>
#include <QString>

namespace tamrack {

enum class SettingsPlace {
    BesideProgram,
    PerUser,
};

// The rule this program was built with.
SettingsPlace BuiltSettingsPlace();

// What the per-user folder is found from: $XDG_CONFIG_HOME and $HOME, as the environment's
// bytes (empty when unset).
struct UserFolders {
    QByteArray configHome;
    QByteArray home;
};

UserFolders UserFoldersFromEnvironment();

// The folder that holds the settings file. BesideProgram: `programFolder`. PerUser:
// "$XDG_CONFIG_HOME/tamrack", or "$HOME/.config/tamrack" when XDG_CONFIG_HOME is unset, empty or
// not an absolute path (relative ones are to be ignored); empty when HOME is not an absolute path
// either, so that no file is read or written relative to the current folder or the root.
QString SettingsFolder(SettingsPlace place, const QString& programFolder, const UserFolders& user);

// Makes the folder `folder` with any missing folder above it, each new one open to its owner
// alone (as configuration folders are made); nothing for a folder that exists. A folder it
// cannot make is left to the write that follows, which then reports why it failed.
void MakeFolderPath(const QString& folder);

// Before the settings file `settingsFile` is written: in a PerUser build, makes its folder
// (MakeFolderPath), which a first start does not find; in a BesideProgram build nothing, since
// the program's folder is there.
void PrepareSettingsFolder(const QString& settingsFile);

} // namespace tamrack
