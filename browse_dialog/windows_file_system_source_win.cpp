#include "browse_dialog/windows_file_system_source.h"

#include "browse_dialog/platform_file_system_source.h"
#include "browse_dialog/windows_drives.h"
#include "shared/native_path.h"

#include <QDir>

#include <memory>
#include <optional>
#include <string>

#include <windows.h>
#include <winnetwk.h>

// Strings cross between QString and the wide calls through Qt's own wchar_t conversions (wchar_t
// is UTF-16 on Windows); paths for the calls go through NativePath, which takes long ones too.

namespace tamrack {

namespace {

// Windows would ask the user in a box of its own to insert a disk into an empty drive, in the
// middle of filling the drive box; the dialog tells it itself ("Drive e: not ready!").
class QuietDriveErrors {
public:
    QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &m_previous); }
    ~QuietDriveErrors() { SetThreadErrorMode(m_previous, nullptr); }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    DWORD m_previous = 0;
};

struct FindCloser {
    void operator()(HANDLE found) const { FindClose(found); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

DriveKind kindOf(UINT driveType) {
    switch (driveType) {
    case DRIVE_NO_ROOT_DIR:
        return DriveKind::NoRootFolder;
    case DRIVE_REMOVABLE:
        return DriveKind::Removable;
    case DRIVE_FIXED:
        return DriveKind::Fixed;
    case DRIVE_REMOTE:
        return DriveKind::Network;
    case DRIVE_CDROM:
        return DriveKind::CdRom;
    case DRIVE_RAMDISK:
        return DriveKind::RamDisk;
    default:
        return DriveKind::Unknown;
    }
}

// The share a network drive is connected to, as the system keeps it: asking costs no trip to
// the server. A remembered connection that is not made now still names its share.
QString shareOf(QChar letter) {
    const wchar_t local[] = {static_cast<wchar_t>(letter.unicode()), L':', L'\0'};
    std::wstring share(MAX_PATH, L'\0');
    DWORD length = static_cast<DWORD>(share.size());
    DWORD result = WNetGetConnectionW(local, share.data(), &length);
    if (result == ERROR_MORE_DATA) {
        share.assign(length, L'\0');
        result = WNetGetConnectionW(local, share.data(), &length);
    }
    if (result != NO_ERROR && result != ERROR_CONNECTION_UNAVAIL) {
        return {};
    }
    return QString::fromWCharArray(share.c_str());
}

DriveFacts factsOf(QChar letter) {
    DriveFacts drive;
    drive.letter = letter;
    const wchar_t root[] = {static_cast<wchar_t>(letter.unicode()), L':', L'\\', L'\0'};
    drive.kind = kindOf(GetDriveTypeW(root));
    if (drive.kind == DriveKind::Network) {
        drive.share = shareOf(letter);
    } else if (MayReadLabelOf(letter, drive.kind)) {
        wchar_t label[MAX_PATH + 1] = {};
        wchar_t fileSystem[MAX_PATH + 1] = {};
        if (GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem,
                                  MAX_PATH + 1)) {
            drive.label = QString::fromWCharArray(label);
            drive.fileSystemType = QString::fromWCharArray(fileSystem).toUtf8();
        }
    }
    return drive;
}

// The search pattern for every entry of `folder` ("C:\games\*"), in the form the wide calls
// take; or the failure when the folder's name cannot be made one.
struct Pattern {
    std::wstring text;
    std::optional<Failure> failure;
};

Pattern patternFor(const QString& folder) {
    QString pattern = QDir::toNativeSeparators(folder);
    if (!pattern.endsWith(QLatin1Char('\\'))) {
        pattern += QLatin1Char('\\');
    }
    pattern += QLatin1Char('*');
    try {
        return {NativePath(pattern.toStdString()), std::nullopt};
    } catch (const FailureError& error) {
        return {{}, error.failure()};
    }
}

// Opens the search of `pattern`; null with the error when it fails. A root folder has no "."
// entry, so an empty one finds nothing at all: that is no failure, and gives null with 0.
std::pair<FindHandle, DWORD> findFirst(const std::wstring& pattern, WIN32_FIND_DATAW& entry) {
    FindHandle found(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                      FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (found.get() == INVALID_HANDLE_VALUE) {
        found.release();
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return {nullptr, error};
        }
        // Only a folder that is there and empty finds nothing; a missing one says so itself.
        const std::wstring folder = pattern.substr(0, pattern.size() - 1);
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return {nullptr, GetLastError()};
        }
        return {nullptr, (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_SUCCESS : error};
    }
    return {std::move(found), ERROR_SUCCESS};
}

// Whether an entry is a folder, following a symbolic link or a junction to what it points to;
// nothing for what cannot be opened as a folder or a file (a link whose target is gone, a
// socket).
std::optional<EntryKind> entryKindOf(const std::wstring& folderPrefix,
                                     const WIN32_FIND_DATAW& entry) {
    DWORD attributes = entry.dwFileAttributes;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        const DWORD tag = entry.dwReserved0;
        if (tag == IO_REPARSE_TAG_AF_UNIX) {
            return std::nullopt;
        }
        // Other reparse points (a file kept in the cloud, a deduplicated one) are files or
        // folders as they say; opening them could fetch them.
        if (tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT) {
            const std::wstring path = folderPrefix + entry.cFileName;
            const HANDLE target =
                CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (target == INVALID_HANDLE_VALUE) {
                return std::nullopt;
            }
            BY_HANDLE_FILE_INFORMATION information{};
            const bool known = GetFileInformationByHandle(target, &information) != 0;
            CloseHandle(target);
            if (!known) {
                return std::nullopt;
            }
            attributes = information.dwFileAttributes;
        }
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::Folders : EntryKind::Files;
}

bool isDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

} // namespace

QList<Volume> WindowsFileSystemSource::volumes() const {
    const QuietDriveErrors quiet;
    QList<Volume> volumes;
    for (const QChar letter : DriveLettersOf(GetLogicalDrives())) {
        volumes.push_back(VolumeOf(factsOf(letter)));
    }
    return volumes;
}

QString WindowsFileSystemSource::currentFolder() const {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, folder.data());
    if (length == 0 || length >= size) {
        return {};
    }
    folder.resize(length);
    return FolderFromWindowsPath(QString::fromStdWString(folder));
}

FolderResult WindowsFileSystemSource::openVolume(const Volume& volume) {
    const QuietDriveErrors quiet;
    const Pattern pattern = patternFor(volume.root);
    DWORD error = ERROR_BAD_PATHNAME;
    if (!pattern.failure) {
        WIN32_FIND_DATAW entry;
        error = findFirst(pattern.text, entry).second;
    }
    if (error == ERROR_SUCCESS) {
        return {volume.root, std::nullopt};
    }
    // Refused access keeps its own number; anything else (no medium in the drive, a drive letter
    // gone, a share that does not answer) means the device is not there to be read.
    Failure failure = MakeFailure(error == ERROR_ACCESS_DENIED ? FailureNumber::PermissionDenied
                                                               : FailureNumber::DeviceUnavailable);
    failure.systemCode = static_cast<int>(error);
    return {QString(), failure};
}

ListingResult WindowsFileSystemSource::listFolder(const QString& folder, EntryKind kind) {
    const QuietDriveErrors quiet;
    const Pattern pattern = patternFor(folder);
    if (pattern.failure) {
        return {QStringList(), pattern.failure};
    }
    const std::wstring folderPrefix = pattern.text.substr(0, pattern.text.size() - 1);
    WIN32_FIND_DATAW entry;
    auto [found, error] = findFirst(pattern.text, entry);
    if (error != ERROR_SUCCESS) {
        return {QStringList(), FailureFromWindowsError(error)};
    }
    QStringList names;
    if (!found) {
        return {names, std::nullopt};
    }
    do {
        if (!isDotEntry(entry.cFileName) && entryKindOf(folderPrefix, entry) == kind) {
            names.push_back(QString::fromWCharArray(entry.cFileName));
        }
    } while (FindNextFileW(found.get(), &entry));
    error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        return {QStringList(), FailureFromWindowsError(error)};
    }
    SortNamesForListing(names);
    return {names, std::nullopt};
}

std::unique_ptr<FileSystemSource> MakePlatformFileSystemSource() {
    return std::make_unique<WindowsFileSystemSource>();
}

} // namespace tamrack
