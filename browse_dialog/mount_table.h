#pragma once

#include "browse_dialog/file_system_source.h"

#include <QByteArray>
#include <QList>

namespace tamrack {

// Where Linux lists the mounted file systems as the process sees them (its root included).
inline constexpr char ProcessMountTable[] = "/proc/self/mounts";

// The volumes a person can browse, as the mount table at `tablePath` lists them: pseudo file
// systems (proc, sysfs, cgroup, ...) left out, each mount point once, with the details of the
// mount that is on top, sorted by root. "/" is always the first, listed or not: a chroot or a
// container often has no entry for its root, and a missing table (no /proc) leaves "/" alone.
// Only a local mount point is looked at, to leave out what is not a folder (a single file that a
// container mounts); a network mount is taken as the table describes it, never asked anything,
// for its server may not answer.
QList<Volume> ReadMountTable(const QByteArray& tablePath);

// True for a file system reached over a network (nfs, cifs, sshfs, 9p, ...), by its type in the
// mount table and what is mounted.
bool IsNetworkFileSystem(const QByteArray& type, const QByteArray& device);

} // namespace tamrack
