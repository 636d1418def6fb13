#pragma once

#include "browse_dialog/file_system_source.h"

#include <QMap>
#include <QSet>

#include <optional>

namespace tamrack::testing {

// An in-memory file system for the browse dialog. Paths use "/"; a path ending in "/" names a
// folder, any other a file; the folders above a path come into being with it; "C:/..." lies on a
// drive. Volumes are offered as on POSIX (entry, designation and root are the root path) or as
// given, and a volume can be made to fail when opened. It counts the folder readings, so a test can
// see that a new pattern does not read the folder again.
class FakeFileSystemSource : public FileSystemSource {
public:
    FakeFileSystemSource(const QStringList& paths, QString currentFolder);

    // Offers the volume at `root`; opening it fails with `failure` when one is given.
    void addVolume(const QString& root, std::optional<Failure> failure = std::nullopt);
    // Offers `volume` as it is, a drive letter for instance.
    void addVolume(const Volume& volume, std::optional<Failure> failure = std::nullopt);

    // Makes opening the volume at `root` fail with `failure`, or succeed again without one.
    void setVolumeFailure(const QString& root, std::optional<Failure> failure);

    // Takes the volume at `root` out of the offer, as when it is unmounted.
    void removeVolume(const QString& root);

    int readings() const { return m_readings; }
    // How often the volumes were asked for.
    int volumeReadings() const { return m_volumeReadings; }

    QList<Volume> volumes() const override {
        ++m_volumeReadings;
        return m_volumes;
    }
    QString currentFolder() const override { return m_currentFolder; }
    void setCurrentFolder(QString folder) { m_currentFolder = std::move(folder); }
    FolderResult openVolume(const Volume& volume) override;
    ListingResult listFolder(const QString& folder, EntryKind kind) override;

private:
    void addPath(const QString& path);

    QSet<QString> m_folders;
    QSet<QString> m_files;
    QList<Volume> m_volumes;
    QMap<QString, Failure> m_volumeFailures;
    QString m_currentFolder;
    int m_readings = 0;
    mutable int m_volumeReadings = 0;
};

} // namespace tamrack::testing
