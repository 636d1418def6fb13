// What only Windows has: devices and pipes by name, UTF-16 and long paths, sharing modes. These
// run under Wine in CI; where Wine differs from Windows, the test says so.

#include "shared/searched_file.h"

#include "shared/failure.h"
#include "tests/shared/open_failure.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <windows.h>

namespace tamrack {
namespace {

namespace fs = std::filesystem;
using test_files::Wide;

std::int32_t openFailure(const std::string& path) {
    return testing::OpenFailureNumber(path);
}

std::string readAll(SearchedFile& file) {
    std::string all;
    char piece[4096];
    while (const std::size_t got =
               file.read(reinterpret_cast<std::uint8_t*>(piece), sizeof piece)) {
        all.append(piece, got);
    }
    return all;
}

// Writes `bytes` to the file named by the UTF-16 `path`; the test's own way in, apart from the
// reader's.
void writeWide(const std::wstring& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

class SearchedFileWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = test_files::MakeFolder(fs::temp_directory_path(), "tamrack-win-");
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string folder() const { return m_dir.string(); }
    fs::path m_dir;
};

struct NotAFileCase {
    const char* name;
    const char* path;
};

void PrintTo(const NotAFileCase& row, std::ostream* out) {
    *out << row.name;
}

class NotAFileTest : public ::testing::TestWithParam<NotAFileCase> {};

// A device opens, reports itself as one and is refused as /dev/zero is on Linux: a device reads
// as endless or empty, and must never be taken for an empty file.
TEST_P(NotAFileTest, IsRefusedAsNotAFile) {
    EXPECT_EQ(openFailure(GetParam().path), FailureNumber::PathFileAccessError);
}

const NotAFileCase NotAFileCases[] = {
    {"nul", "NUL"},
    {"nul_in_any_folder", "C:\\nul"},
    {"nul_by_device_path", "\\\\.\\NUL"},
    {"windows_folder", "C:\\Windows"},
    {"drive_root", "C:\\"},
};

INSTANTIATE_TEST_SUITE_P(Devices, NotAFileTest, ::testing::ValuesIn(NotAFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a console or without one (Wine's tests, a service), the console is refused as a device,
// by its name in either form.
TEST(SearchedFileDevices, TheConsoleIsRefused) {
    for (const char* name : {"CON", "con", "\\\\.\\CON"}) {
        EXPECT_EQ(openFailure(name), FailureNumber::PathFileAccessError) << name;
    }
}

TEST(SearchedFileDevices, ARawDiskIsRefused) {
    // On Windows an ordinary user may not open a disk at all (70), an administrator opens it and
    // has it refused (75). Wine opens no real disk: as root it gives a handle of unknown type,
    // which is refused the same way, so this shows the refusal but not Windows' own disk handle.
    const std::int32_t number = openFailure("\\\\.\\PhysicalDrive0");
    EXPECT_TRUE(number == FailureNumber::PermissionDenied ||
                number == FailureNumber::PathFileAccessError ||
                number == FailureNumber::FileNotFound)
        << number;
}

TEST(SearchedFileDevices, ANamedPipeIsRefusedWithoutWaiting) {
    const wchar_t* name = L"\\\\.\\pipe\\tamrack-searched-file-test";
    const HANDLE server =
        CreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    // The pipe opens (its server waits for a client) and is refused as a FIFO is on Linux.
    EXPECT_EQ(openFailure("\\\\.\\pipe\\tamrack-searched-file-test"),
              FailureNumber::PathFileAccessError);
    CloseHandle(server);
    // A pipe name without a server is no name at all.
    EXPECT_EQ(openFailure("\\\\.\\pipe\\tamrack-no-such-pipe"), FailureNumber::FileNotFound);
}

TEST_F(SearchedFileWindowsTest, NamesOutsideTheCodePageAreReadThroughUtf8) {
    // é, two CJK characters and a character above U+FFFF (a surrogate pair in UTF-16).
    const std::string name = "caf\xC3\xA9-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.bin";
    const std::string path = folder() + "\\" + name;
    writeWide(Wide(path), "\x13\x24\x35");
    SearchedFile file;
    file.open(path);
    EXPECT_EQ(file.length(), 3u);
    EXPECT_EQ(readAll(file), "\x13\x24\x35");
    EXPECT_EQ(SearchedFile::LengthByName(path), 3u);
    // Bytes that are not UTF-8 name no file.
    EXPECT_EQ(openFailure(folder() + "\\caf\xE9.bin"), FailureNumber::BadFileName);
}

TEST_F(SearchedFileWindowsTest, LongPathsOpenInEveryForm) {
    // A path of more than MAX_PATH characters: Windows opens it only in the "\\?\" form, which
    // the reader makes itself, also from "/" separators, "." and ".." and a relative path.
    // Wine has no MAX_PATH limit, so there this shows that the conversion keeps every form
    // working, not that Windows would refuse it without.
    std::wstring deep = L"\\\\?\\" + Wide(folder());
    std::string deepUtf8 = folder();
    for (int level = 0; level < 6; ++level) {
        const std::string part(50, static_cast<char>('a' + level));
        deep += L"\\" + Wide(part);
        deepUtf8 += "\\" + part;
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    deep += L"\\file.bin";
    deepUtf8 += "\\file.bin";
    ASSERT_GT(deepUtf8.size(), std::size_t{MAX_PATH});
    writeWide(deep, "0123456789");
    std::string slashes = deepUtf8;
    std::replace(slashes.begin(), slashes.end(), '\\', '/');
    const std::string dots =
        folder() + "\\" + std::string(50, 'a') + "\\.\\..\\" + deepUtf8.substr(folder().size() + 1);
    for (const std::string& path : {deepUtf8, slashes, dots}) {
        SearchedFile file;
        ASSERT_NO_THROW(file.open(path)) << path;
        EXPECT_EQ(readAll(file), "0123456789") << path;
        EXPECT_EQ(SearchedFile::LengthByName(path), 10u) << path;
    }
    // Relative to a current folder that is itself deep.
    wchar_t before[MAX_PATH * 4];
    GetCurrentDirectoryW(MAX_PATH * 4, before);
    ASSERT_TRUE(SetCurrentDirectoryW(Wide(folder()).c_str()));
    {
        SearchedFile file;
        EXPECT_NO_THROW(file.open(deepUtf8.substr(folder().size() + 1)));
        EXPECT_EQ(file.length(), 10u);
    }
    SetCurrentDirectoryW(before);
    // Removing needs the long form too.
    EXPECT_TRUE(DeleteFileW(deep.c_str()));
    for (int level = 0; level < 6; ++level) {
        deep.resize(deep.rfind(L'\\'));
        EXPECT_TRUE(RemoveDirectoryW(deep.c_str())) << GetLastError();
    }
}

// A program that keeps writing the file (a log, an emulator's save) may go on while it is
// searched, and Tamrack never keeps it from renaming or deleting the file.
TEST_F(SearchedFileWindowsTest, OthersKeepWritingRenamingAndDeletingTheFile) {
    const std::string path = folder() + "\\shared.bin";
    writeWide(Wide(path), std::string(100, '\x11'));
    // The writer was there first and lets others read and write.
    const HANDLE writer =
        CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    SearchedFile file;
    ASSERT_NO_THROW(file.open(path));
    CloseHandle(writer);
    // While the reader holds it: another writer, a rename, a delete.
    const HANDLE another = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(another, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(another);
    const std::string renamed = folder() + "\\renamed.bin";
    EXPECT_TRUE(MoveFileExW(Wide(path).c_str(), Wide(renamed).c_str(), 0)) << GetLastError();
    EXPECT_EQ(readAll(file), std::string(100, '\x11')) << "the open file reads on";
    EXPECT_TRUE(DeleteFileW(Wide(renamed).c_str())) << GetLastError();
}

TEST_F(SearchedFileWindowsTest, AFileLockedByItsOwnerIsPermissionDenied) {
    const std::string path = folder() + "\\locked.bin";
    writeWide(Wide(path), "x");
    const HANDLE owner = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(owner, INVALID_HANDLE_VALUE);
    EXPECT_EQ(openFailure(path), FailureNumber::PermissionDenied);
    CloseHandle(owner);
    EXPECT_EQ(openFailure(path), 0);
}

TEST_F(SearchedFileWindowsTest, DeletesAnEmptyFileOnlyThroughTheHandleItChecked) {
    const std::string empty = folder() + "\\empty.bin";
    writeWide(Wide(empty), "");
    SearchedFile::DeleteEmptyFile(empty);
    EXPECT_EQ(GetFileAttributesW(Wide(empty).c_str()), INVALID_FILE_ATTRIBUTES);
    try {
        SearchedFile::DeleteEmptyFile("NUL");
        FAIL() << "deleted a device";
    } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().number, FailureNumber::PathFileAccessError);
    }
}

} // namespace
} // namespace tamrack
