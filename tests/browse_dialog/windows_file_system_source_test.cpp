// The Windows file system as the browse dialog reads it, in a folder made for each test. These
// run under Wine in CI, where C: and Z: (Z: is the Linux root) are real drive letters. What Wine
// cannot show is said where it matters: it has no removable drive that lacks its medium, and no
// network drive that names its share, so those are tested through the decisions in
// windows_drives_test on every system.

#include "browse_dialog/drive_designation.h"
#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/windows_drives.h"
#include "browse_dialog/windows_file_system_source.h"
#include "browse_test_support.h"
#include "tests/support/test_files.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>
#include <windows.h>

namespace tamrack {
namespace {

namespace fs = std::filesystem;

std::string text(const QString& value) {
    return value.toStdString();
}

QString folderOf(const fs::path& path) {
    return FolderFromWindowsPath(QString::fromStdWString(path.wstring()));
}

void makeFile(const fs::path& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    const HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    attributes, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);
}

class WindowsFileSystemSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = test_files::MakeFolder(fs::temp_directory_path(), "tamrack-browse-");
        for (const wchar_t* name : {L"Sub", L"alpha", L"\u00D6rdner"}) {
            fs::create_directory(m_dir / name);
        }
        for (const wchar_t* name : {L"b.bin", L"A.txt", L"c.nes", L"\u65E5\u672C.nes"}) {
            makeFile(m_dir / name);
        }
        makeFile(m_dir / L"secret.bin", FILE_ATTRIBUTE_HIDDEN);
        makeFile(m_dir / L"boot.ini", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    }
    void TearDown() override {
        for (const wchar_t* name : {L"secret.bin", L"boot.ini"}) {
            SetFileAttributesW((m_dir / name).wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::error_code ignored; // a test that failed half-way may leave what it cannot remove
        fs::remove_all(m_dir, ignored);
    }
    QString folder() const { return folderOf(m_dir); }

    fs::path m_dir;
    WindowsFileSystemSource m_source;
};

TEST_F(WindowsFileSystemSourceTest, ListsFilesAndFoldersSortedWithoutRegardToCase) {
    const ListingResult files = m_source.listFolder(folder(), EntryKind::Files);
    ASSERT_FALSE(files.failure) << files.failure->text;
    // Hidden and system files are in: a game's data may be marked either way.
    EXPECT_EQ(text(files.names.join(u'|')),
              "A.txt|b.bin|boot.ini|c.nes|secret.bin|\u65E5\u672C.nes");
    const ListingResult folders = m_source.listFolder(folder(), EntryKind::Folders);
    ASSERT_FALSE(folders.failure) << folders.failure->text;
    EXPECT_EQ(text(folders.names.join(u'|')), "alpha|Sub|\u00D6rdner");
}

TEST_F(WindowsFileSystemSourceTest, ListsAFolderDeeperThanThePlainPathLimit) {
    std::vector<std::wstring> chain{L"\\\\?\\" + m_dir.wstring()};
    while (chain.back().size() < MAX_PATH + 40) {
        chain.push_back(chain.back() + L"\\" + std::wstring(40, L'd'));
        ASSERT_TRUE(CreateDirectoryW(chain.back().c_str(), nullptr)) << GetLastError();
    }
    const std::wstring file = chain.back() + L"\\deep.nes";
    makeFile(file);
    const QString path = FolderFromWindowsPath(QString::fromStdWString(chain.back()));
    ASSERT_GT(path.size(), MAX_PATH);
    const ListingResult files = m_source.listFolder(path, EntryKind::Files);
    EXPECT_FALSE(files.failure) << files.failure->text;
    EXPECT_EQ(text(files.names.join(u'|')), "deep.nes");
    // Removed by the long names: the library's removal takes the plain ones only.
    EXPECT_TRUE(DeleteFileW(file.c_str())) << GetLastError();
    for (std::size_t folder = chain.size() - 1; folder > 0; --folder) {
        EXPECT_TRUE(RemoveDirectoryW(chain[folder].c_str())) << GetLastError();
    }
}

TEST_F(WindowsFileSystemSourceTest, AnEmptyFolderListsNothingAndIsNoFailure) {
    const ListingResult files = m_source.listFolder(folder() + "/Sub", EntryKind::Files);
    EXPECT_FALSE(files.failure);
    EXPECT_TRUE(files.names.isEmpty());
}

struct UnreadableFolder {
    const char* name;
    const wchar_t* folder;
    std::int32_t number;
    std::int32_t numberUnderWine;
};

void PrintTo(const UnreadableFolder& row, std::ostream* out) {
    *out << row.name;
}

class UnreadableFolderTest : public WindowsFileSystemSourceTest,
                             public ::testing::WithParamInterface<UnreadableFolder> {};

TEST_P(UnreadableFolderTest, FailsWithoutNames) {
    const UnreadableFolder& row = GetParam();
    const ListingResult listing =
        m_source.listFolder(folderOf(m_dir / row.folder), EntryKind::Files);
    ASSERT_TRUE(listing.failure);
    EXPECT_EQ(listing.failure->number,
              test_files::RunsUnderWine() ? row.numberUnderWine : row.number);
    EXPECT_TRUE(listing.names.isEmpty());
}

// A file taken for a folder: Windows says the name is no folder (ERROR_DIRECTORY), Wine that the
// name is bad (ERROR_INVALID_NAME).
const UnreadableFolder UnreadableFolders[] = {
    {"missing", L"missing", FailureNumber::PathNotFound, FailureNumber::PathNotFound},
    {"missing_below_missing", L"missing\\deeper", FailureNumber::PathNotFound,
     FailureNumber::PathNotFound},
    {"a_file", L"b.bin", FailureNumber::PathNotFound, FailureNumber::BadFileName},
};

INSTANTIATE_TEST_SUITE_P(Folders, UnreadableFolderTest, ::testing::ValuesIn(UnreadableFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// The drive letters as the drive box offers them; the drive of the Windows folder is always
// one, and under Wine Z: as well.
TEST(WindowsVolumesTest, TheDrivesAreOfferedByLetterAndOpenAtTheirRoot) {
    WindowsFileSystemSource source;
    const QList<Volume> volumes = source.volumes();
    QStringList designations;
    for (const Volume& volume : volumes) {
        designations << volume.designation;
        ASSERT_EQ(volume.designation.size(), 2) << text(volume.entry);
        EXPECT_TRUE(volume.designation.at(0).isLower()) << text(volume.entry);
        EXPECT_EQ(text(volume.root), text(volume.designation.toUpper() + "/"));
        EXPECT_TRUE(volume.entry.startsWith(volume.designation)) << text(volume.entry);
        EXPECT_EQ(text(DriveDesignationOf(DriveLetterOf(volume.entry))), text(volume.designation));
    }
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0U);
    const QString systemDrive = QString(QChar(windows[0]).toLower()) + u':';
    EXPECT_TRUE(designations.contains(systemDrive)) << text(designations.join(u' '));
    if (test_files::RunsUnderWine()) {
        EXPECT_TRUE(designations.contains(QStringLiteral("z:"))) << text(designations.join(u' '));
    }
    const Volume* system = FindVolume(volumes, systemDrive);
    ASSERT_TRUE(system);
    const FolderResult opened = source.openVolume(*system);
    ASSERT_FALSE(opened.failure) << opened.failure->text;
    EXPECT_EQ(text(opened.folder), text(system->root));
    const ListingResult top = source.listFolder(opened.folder, EntryKind::Folders);
    ASSERT_FALSE(top.failure) << top.failure->text;
    EXPECT_TRUE(top.names.contains(QStringLiteral("windows"), Qt::CaseInsensitive));
}

// What the dialog tells as "Drive q: not ready!": a letter that no drive has any more.
TEST(WindowsVolumesTest, ALetterWithoutADriveIsUnavailable) {
    const DWORD drives = GetLogicalDrives();
    int free = 25;
    while (free >= 0 && ((drives >> free) & 1U)) {
        --free;
    }
    ASSERT_GE(free, 0);
    WindowsFileSystemSource source;
    const FolderResult opened =
        source.openVolume(VolumeOf({QChar(u'A' + free), DriveKind::NoRootFolder, {}, {}, {}}));
    ASSERT_TRUE(opened.failure);
    EXPECT_EQ(opened.failure->number, FailureNumber::DeviceUnavailable);
    EXPECT_TRUE(opened.folder.isEmpty());
}

class CurrentFolderTest : public WindowsFileSystemSourceTest {
protected:
    void SetUp() override {
        WindowsFileSystemSourceTest::SetUp();
        m_before = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(m_before);
        WindowsFileSystemSourceTest::TearDown();
    }
    fs::path m_before;
};

// Windows keeps the current folder as it was set, a lower-case drive letter included; the lists
// take the letter in upper case, as their roots have it.
TEST_F(CurrentFolderTest, IsReadAsTheListsWriteFolders) {
    std::wstring lower = m_dir.wstring();
    lower[0] = static_cast<wchar_t>(std::towlower(lower[0]));
    ASSERT_TRUE(SetCurrentDirectoryW((lower + L"\\Sub").c_str())) << GetLastError();
    EXPECT_EQ(text(m_source.currentFolder()), text(folder() + "/Sub"));
}

// The dialog on the real disk: it opens on the current folder, picks a file, and moves to
// another drive, leaving the process's current folder as it was.
TEST_F(CurrentFolderTest, TheDialogBrowsesTheDiskByDriveLetter) {
    ASSERT_TRUE(SetCurrentDirectoryW(m_dir.wstring().c_str())) << GetLastError();
    testing::ModalAnswerer boxes;
    frmBrowse dialog(m_source);
    auto* drives = dialog.findChild<DriveCombo*>(QStringLiteral("DriveBox"));
    auto* folders = dialog.findChild<FolderList*>(QStringLiteral("DirList"));
    auto* files = dialog.findChild<FileList*>(QStringLiteral("FileList"));
    ASSERT_TRUE(drives && folders && files);
    EXPECT_EQ(text(DriveDesignationOf(DriveLetterOf(drives->currentEntry())).toUpper()),
              text(folder().left(2)));
    EXPECT_EQ(text(files->path()), text(folder()));
    EXPECT_EQ(text(testing::rowsOf(*folders).section(u'|', 0, 0)), text(folder().left(2) + "\\"));

    files->setCurrentIndex(testing::rowWithText(*files, QStringLiteral("c.nes")));
    dialog.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(text(mdlBrowse::BrowsePath),
              text(QString::fromStdWString(m_dir.wstring()) + "\\c.nes"));

    // Another drive that opens: Z: under Wine.
    const QString here = drives->currentEntry();
    for (int index = 0; index < drives->count(); ++index) {
        const Volume* volume = FindVolume(
            folders->volumes(), DriveDesignationOf(DriveLetterOf(drives->itemText(index))));
        if (drives->itemText(index) == here || !volume || m_source.openVolume(*volume).failure) {
            continue;
        }
        // A copy: the drive box reads the drives again when one is chosen, and the list that
        // `volume` points into goes with that.
        const QString root = volume->root;
        drives->setCurrentIndex(index);
        EXPECT_EQ(text(files->path()), text(root));
        EXPECT_EQ(text(testing::rowsOf(*folders).section(u'|', 0, 0)), text(root.left(2) + "\\"));
        break;
    }
    EXPECT_EQ(fs::current_path(), m_dir);
    EXPECT_EQ(text(boxes.texts().join(u'|')), "");
}

} // namespace
} // namespace tamrack

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Wine passes no QT_ variable on to the program, so the platform is named here.
    int qtArgc = 3;
    char platformOption[] = "-platform";
    char platform[] = "offscreen";
    char* qtArgv[] = {argv[0], platformOption, platform, nullptr};
    QApplication application(qtArgc, qtArgv);
    return RUN_ALL_TESTS();
}
