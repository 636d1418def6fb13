/*
 * Keeps the fake tree as two sets of full paths, folders and files. The constructor seeds the
 * folders with "/", and addPath adds each missing ancestor folder. Volumes are a list, and
 * failures are a map keyed by root. openVolume fails for any root in that map, and a volume added
 * without a failure gets its root added as a folder. listFolder counts each call, then returns the
 * sorted direct children of the wanted kind, or PathNotFound for an unknown folder.
 */
#include "fake_file_system_source.h"

#include "browse_dialog/file_system_source.h"

namespace tamrack::testing {

namespace {

// A root: "/", or a drive's "C:/".
bool isRoot(const QString& path) {
    // A three-character path ending in ":/", such as "C:/", is a drive root.
    return path == QStringLiteral("/") || (path.size() == 3 && path.endsWith(QStringLiteral(":/")));
}

QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "C:/games" gives "C:/", and "C:/" gives itself. "/home/ann" gives "/home", while "/x" and a
    // path with no slash give "/".
    if (slash == 2 && path.at(1) == QLatin1Char(':')) {
        return path.left(3); // "C:/games" lies in "C:/", which is its own parent
    }
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

FakeFileSystemSource::FakeFileSystemSource(const QStringList& paths, QString currentFolder)
    : m_currentFolder(std::move(currentFolder)) {
    m_folders.insert(QStringLiteral("/"));
    for (const QString& path : paths) {
        addPath(path);
    }
}

void FakeFileSystemSource::addPath(const QString& path) {
    QString clean = path;
    const bool isFolder = clean.endsWith(QLatin1Char('/'));
    // Roots keep their slash. Other folders drop it so that they match the form parentOf returns.
    if (isFolder && !isRoot(clean)) {
        clean.chop(1);
    }
    (isFolder ? m_folders : m_files).insert(clean);
    // Climbs until it reaches a known folder. "/" is present from the start and a drive root is
    // its own parent, so the climb always ends.
    for (QString up = parentOf(clean); !m_folders.contains(up); up = parentOf(up)) {
        m_folders.insert(up);
    }
}

void FakeFileSystemSource::addVolume(const QString& root, std::optional<Failure> failure) {
    addVolume(Volume{root, root, root, "ext4", QStringLiteral("/dev/fake"), false},
              std::move(failure));
}

void FakeFileSystemSource::addVolume(const Volume& volume, std::optional<Failure> failure) {
    m_volumes.push_back(volume);
    if (failure) {
        m_volumeFailures.insert(volume.root, *failure);
    } else {
        addPath(isRoot(volume.root) ? volume.root : volume.root + QLatin1Char('/'));
    }
}

void FakeFileSystemSource::setVolumeFailure(const QString& root, std::optional<Failure> failure) {
    m_volumeFailures.remove(root);
    if (failure) {
        m_volumeFailures.insert(root, *failure);
    }
}

void FakeFileSystemSource::removeVolume(const QString& root) {
    // Only the offer changes: the volume's folders and files can still be listed.
    m_volumes.removeIf([&](const Volume& volume) { return volume.root == root; });
}

FolderResult FakeFileSystemSource::openVolume(const Volume& volume) {
    if (m_volumeFailures.contains(volume.root)) {
        return {QString(), m_volumeFailures.value(volume.root)};
    }
    return {volume.root, std::nullopt};
}

ListingResult FakeFileSystemSource::listFolder(const QString& folder, EntryKind kind) {
    ++m_readings;
    if (!m_folders.contains(folder)) {
        return {QStringList(), MakeFailure(FailureNumber::PathNotFound)};
    }
    QStringList names;
    for (const QString& path : kind == EntryKind::Folders ? m_folders : m_files) {
        // parentOf of a root is the root itself, so without path != folder a root would list
        // itself.
        if (path != folder && parentOf(path) == folder) {
            names.push_back(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
        }
    }
    SortNamesForListing(names);
    return {names, std::nullopt};
}

} // namespace tamrack::testing
