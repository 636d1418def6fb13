#include "settings/settings_file.h"
#include "settings/settings_storage.h"

#include "shared/failure.h"
#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tamrack {
namespace {

namespace fs = std::filesystem;

std::string describe(const std::optional<WindowSettings>& settings) {
    if (!settings) {
        return "no settings";
    }
    return "path=[" + settings->path.toStdString() + "] search=[" + settings->search.toStdString() +
           "] check=" + std::to_string(settings->checkState);
}

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = test_files::MakeFolder(fs::temp_directory_path(), "tamrack-settings-");
    }
    void TearDown() override {
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(m_dir);
    }
    QString path(const char* name) const {
#ifdef _WIN32
        return QString::fromStdWString((m_dir / name).wstring());
#else
        return QString::fromStdString((m_dir / name).string());
#endif
    }
    void writeBytes(const char* name, const std::string& bytes) const {
        test_files::WriteWholeFile(m_dir / name, bytes);
    }
    std::string readBytes(const char* name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the folder, so a test sees a temporary file left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path m_dir;
};

const WindowSettings Example{QStringLiteral("C:\\Games\\dragonw2.nes"), QStringLiteral("12F3"), 1};

TEST_F(SettingsFileTest, WritesExactlyTheThreeLinesAndReadsThemBack) {
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n");
    EXPECT_EQ(describe(ReadSettingsFile(path("Tamrack.cfg"))), describe(Example));
    EXPECT_EQ(names(), std::vector<std::string>{"Tamrack.cfg"});
}

TEST_F(SettingsFileTest, TwoWritesOfTheSameValuesAreByteIdentical) {
    const WindowSettings grayed{QStringLiteral("/srv/roms/x.nes"), QString(), 2};
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), grayed), std::nullopt);
    const std::string first = readBytes("Tamrack.cfg");
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), grayed), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"), first);
    EXPECT_EQ(first, "/srv/roms/x.nes\r\n\r\n2\r\n");
}

TEST_F(SettingsFileTest, ALongerOldFileIsReplacedWhole) {
    writeBytes("Tamrack.cfg", "C:\\a\\very\\long\\old\\path\\name.nes\r\n0123456789ABCDEF\r\n0\r\n"
                              "trailing old text that must not survive\r\n");
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), WindowSettings{"a", "1", 0}), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "a\r\n1\r\n0\r\n");
}

TEST_F(SettingsFileTest, AFailedReadIsFollowedByANormalWrite) {
    writeBytes("Tamrack.cfg", "only one line\r\n");
    EXPECT_EQ(ReadSettingsFile(path("Tamrack.cfg")), std::nullopt);
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    EXPECT_EQ(describe(ReadSettingsFile(path("Tamrack.cfg"))), describe(Example));
}

TEST_F(SettingsFileTest, TextGoesThroughTheSystemCodePage) {
    // The system code page is UTF-8 here. An unpaired surrogate is the one character UTF-8
    // cannot hold, and it is written as "?".
    const WindowSettings written{
        QString::fromUtf8("/home/\xD0\xB8\xE2\x82\xAC/\xF0\x9F\x8E\xAE.nes"),
        QStringLiteral("1") + QChar(0xD800) + QStringLiteral("2"), 0};
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), written), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"),
              "/home/\xD0\xB8\xE2\x82\xAC/\xF0\x9F\x8E\xAE.nes\r\n1?2\r\n0\r\n");
    const auto read = ReadSettingsFile(path("Tamrack.cfg"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, written.path);
    EXPECT_EQ(read->search, QStringLiteral("1?2"));
}

#ifndef _WIN32
// Symbolic links and modes are POSIX matters; the Windows side of both is tested below.
TEST_F(SettingsFileTest, ASymlinkedSettingsFileStaysLinked) {
    writeBytes("real.cfg", "old\r\n\r\n0\r\n");
    fs::create_symlink(m_dir / "real.cfg", m_dir / "Tamrack.cfg");
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(m_dir / "Tamrack.cfg"));
    EXPECT_EQ(readBytes("real.cfg"), "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n");
}

TEST_F(SettingsFileTest, AnExistingFileKeepsItsPermissions) {
    writeBytes("Tamrack.cfg", "old\r\n\r\n0\r\n");
    fs::permissions(m_dir / "Tamrack.cfg",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    EXPECT_EQ(fs::status(m_dir / "Tamrack.cfg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

#endif

// What is not a small regular file reads as no settings at once; a FIFO that blocked or a
// huge file read whole would hold the test up until ctest's timeout.
TEST_F(SettingsFileTest, WhatIsNotASettingsFileReadsAsNothing) {
    fs::create_directory(m_dir / "folder");
    test_files::WriteWholeFile(m_dir / "huge", "a\r\nb\r\n1\r\n");
    fs::resize_file(m_dir / "huge", std::uintmax_t{512} << 20); // sparse: costs no disk
    std::vector<const char*> names{"folder", "huge", "missing"};
#ifdef _WIN32
    const QString device = QStringLiteral("NUL");
#else
    const QString device = QStringLiteral("/dev/zero");
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(m_dir / "loop2", m_dir / "loop1");
    fs::create_symlink(m_dir / "loop1", m_dir / "loop2");
    names.insert(names.end(), {"fifo", "loop1"});
#endif

    for (const char* name : names) {
        EXPECT_EQ(ReadSettingsFile(path(name)), std::nullopt) << name;
    }
    EXPECT_EQ(ReadSettingsFile(device), std::nullopt);
    EXPECT_EQ(ReadSettingsFile(QString()), std::nullopt);
}

// A file the window wrote reads back however long it is; a file longer than any made by hand is
// read only when it ends as the window's own files end, and none longer than the window can
// write, so a huge file that is not ours is turned away without being read.
struct LongFileCase {
    const char* name;
    std::uint64_t length; // the file's length; 0: written by WriteSettingsFile
    std::string head;     // at the start of a file not written by WriteSettingsFile
    std::string tail;     // at its end
    bool readsBack;
};

void PrintTo(const LongFileCase& row, std::ostream* out) {
    *out << row.name;
}

class LongFileTest : public SettingsFileTest, public ::testing::WithParamInterface<LongFileCase> {};

TEST_P(LongFileTest, ReadsTheWindowsOwnAndTurnsAwayHugeForeignFiles) {
    const LongFileCase& row = GetParam();
    const WindowSettings own{QStringLiteral("/roms/") + QString(1'000'000, QChar(0x20AC)),
                             QStringLiteral("0123456789ABCDEF").repeated(300'000), 2};
    if (row.length == 0) {
        ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), own), std::nullopt);
    } else if (!test_files::WriteSparseFile(
                   (m_dir / "Tamrack.cfg").string(), row.length,
                   {{0, row.head}, {row.length - row.tail.size(), row.tail}})) {
        GTEST_SKIP() << "the file system takes no sparse file this large";
    }
    const auto read = ReadSettingsFile(path("Tamrack.cfg"));
    ASSERT_EQ(read.has_value(), row.readsBack);
    if (read) {
        // Compared without printing: the texts are megabytes long.
        EXPECT_TRUE(read->path == own.path);
        EXPECT_TRUE(read->search == own.search);
        EXPECT_EQ(read->checkState, own.checkState);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reading, LongFileTest,
    ::testing::Values(
        // 3 MB of path and 4.8 MB of search text.
        LongFileCase{"written_by_the_window", 0, "", "", true},
        LongFileCase{"three_lines_then_zeros", std::uint64_t{5} << 20, "a\r\nb\r\n1\r\n", "",
                     false},
        LongFileCase{"ends_as_ours_but_longer_than_the_window_writes", std::uint64_t{13} << 30,
                     "a\r\nb\r\n", "\r\n1\r\n", false}),
    [](const ::testing::TestParamInfo<LongFileCase>& info) { return info.param.name; });

struct WriteFailureCase {
    const char* name;
    const char* relativePath; // under the temporary folder; "" for the empty name
    std::int32_t expected;
};

void PrintTo(const WriteFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class WriteFailureTest : public SettingsFileTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailureTest, ReportsTheFailureInTheProgramsNumbering) {
    writeBytes("file", "x");
    fs::create_directory(m_dir / "Tamrack.cfg.folder");
    const WriteFailureCase& row = GetParam();
    const QString name = *row.relativePath ? path(row.relativePath) : QString();
    const auto failure = WriteSettingsFile(name, Example);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, row.expected);
    EXPECT_EQ(failure->text, MakeFailure(row.expected).text);
    EXPECT_EQ(readBytes("file"), "x");
}

INSTANTIATE_TEST_SUITE_P(
    Writing, WriteFailureTest,
    ::testing::Values(
        WriteFailureCase{"folder_missing", "no/such/Tamrack.cfg", FailureNumber::PathNotFound},
        WriteFailureCase{"folder_is_a_file", "file/Tamrack.cfg", FailureNumber::PathNotFound},
        WriteFailureCase{"name_is_a_folder", "Tamrack.cfg.folder",
                         FailureNumber::PathFileAccessError},
        WriteFailureCase{"empty_name", "", FailureNumber::BadFileName}),
    [](const ::testing::TestParamInfo<WriteFailureCase>& info) { return info.param.name; });

#ifndef _WIN32
// Runs `write` in a child process after `prepare`, and returns the failure number that the
// child's WriteSettingsFile gave (0 for none), or -1 when the child did not finish normally.
template <typename Prepare> int failureNumberInChild(const QString& fileName, Prepare prepare) {
    const pid_t child = fork();
    if (child == 0) {
        if (!prepare()) {
            _exit(255);
        }
        const auto failure = WriteSettingsFile(fileName, Example);
        _exit(failure ? failure->number : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// Root writes anywhere, so permission is taken away by dropping to "nobody" in a child.
bool becomeNobody() {
    return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
}

// What stays of an existing file through a write: who wrote it, in which folder, and what the
// file's owner, group, mode, inode and links are afterwards.
struct KeptFileCase {
    const char* name;
    bool writerIsNobody;   // the write runs as "nobody" in a child (root writes anywhere)
    bool folderTakesFiles; // whether the writer may create files in the folder
    bool ownedByNobody;    // the file's owner and group, else the test's own, before and after
    mode_t mode;
    bool hardLinked; // a second name in the folder shares the file
};

void PrintTo(const KeptFileCase& row, std::ostream* out) {
    *out << row.name;
}

class KeptFileTest : public SettingsFileTest, public ::testing::WithParamInterface<KeptFileCase> {};

// The file is written in place where a new file cannot take its place or could not keep what
// the old one had; otherwise it is replaced. Either way the values are complete, nothing is
// left beside it, and its owner, group, mode and links are as they were.
TEST_P(KeptFileTest, KeepsOwnerGroupModeAndLinks) {
    const KeptFileCase& row = GetParam();
    if (geteuid() != 0 && (row.writerIsNobody || row.ownedByNobody)) {
        GTEST_SKIP() << "only root can hand files to another user and write as another user";
    }
    writeBytes("Tamrack.cfg",
               "/a much longer old path than the new one.nes\r\n1234567890\r\n2\r\n");
    const fs::path file = m_dir / "Tamrack.cfg";
    const uid_t owner = row.ownedByNobody ? 65534 : geteuid();
    const gid_t group = row.ownedByNobody ? 65534 : getegid();
    ASSERT_EQ(chown(file.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(file.c_str(), row.mode), 0);
    std::vector<std::string> expectedNames{"Tamrack.cfg"};
    if (row.hardLinked) {
        fs::create_hard_link(file, m_dir / "shared.cfg");
        expectedNames.push_back("shared.cfg");
    }
    ASSERT_EQ(chmod(m_dir.c_str(), row.folderTakesFiles ? 0777 : 0755), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    bool (*const writer)() = row.writerIsNobody ? becomeNobody : +[] { return true; };
    EXPECT_EQ(failureNumberInChild(path("Tamrack.cfg"), writer), 0);

    const std::string written = "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n";
    EXPECT_EQ(readBytes("Tamrack.cfg"), written);
    EXPECT_EQ(names(), expectedNames);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, row.mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    if (row.hardLinked) {
        EXPECT_EQ(readBytes("shared.cfg"), written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Writing, KeptFileTest,
    ::testing::Values(
        // A locked-down install folder, the file itself writable by all.
        KeptFileCase{"folder_takes_no_new_file", true, false, false, 0666, false},
        // A file shared through its group and others' rights, in a folder anyone may write.
        KeptFileCase{"file_of_another_owner", true, true, false, 0666, false},
        KeptFileCase{"root_writes_a_users_file", false, true, true, 0640, false},
        KeptFileCase{"hard_link", false, true, false, 0644, true},
        KeptFileCase{"own_file_odd_mode", false, true, false, 0604, false}),
    [](const ::testing::TestParamInfo<KeptFileCase>& info) { return info.param.name; });

TEST_F(SettingsFileTest, AReadOnlyFileInAWritableFolderIsNotReplaced) {
    writeBytes("Tamrack.cfg", "old\r\n\r\n0\r\n");
    fs::permissions(m_dir, fs::perms::all); // anyone may create and rename here
    fs::permissions(m_dir / "Tamrack.cfg", fs::perms::owner_read | fs::perms::others_read);
    if (geteuid() != 0) {
        // The owner of a file could make it writable again; the file here is refused as is.
        fs::permissions(m_dir / "Tamrack.cfg", fs::perms::owner_write, fs::perm_options::remove);
    }
    EXPECT_EQ(failureNumberInChild(path("Tamrack.cfg"), becomeNobody),
              FailureNumber::PermissionDenied);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "old\r\n\r\n0\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"Tamrack.cfg"});
}

// A full disk met halfway through the write: the file-size limit stops the write after a few
// bytes with EFBIG, as a full disk stops it with ENOSPC.
TEST_F(SettingsFileTest, AWriteCutShortKeepsTheOldFile) {
    writeBytes("Tamrack.cfg", "old\r\n\r\n0\r\n");
    const auto limitFileSize = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10, 10};
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    };
    EXPECT_EQ(failureNumberInChild(path("Tamrack.cfg"), limitFileSize), FailureNumber::DiskFull);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "old\r\n\r\n0\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"Tamrack.cfg"});
}

// A name that is not UTF-8 (an old Shift-JIS folder name) is written under exactly its bytes,
// new or existing, and nothing else appears beside it.
TEST_F(SettingsFileTest, ANameThatIsNotUtf8IsWrittenUnderItsBytes) {
    const std::string name = (m_dir / "\x83\x51\x81\x5B\x83\x80.cfg").string();
    ASSERT_EQ(ReplaceFileWhole(name, "new\r\n\r\n0\r\n"), std::nullopt);
    EXPECT_EQ(readBytes("\x83\x51\x81\x5B\x83\x80.cfg"), "new\r\n\r\n0\r\n");
    ASSERT_EQ(ReplaceFileWhole(name, "again\r\n1\r\n2\r\n"), std::nullopt);
    EXPECT_EQ(readBytes("\x83\x51\x81\x5B\x83\x80.cfg"), "again\r\n1\r\n2\r\n");
    EXPECT_EQ(names(), std::vector<std::string>{"\x83\x51\x81\x5B\x83\x80.cfg"});
}

#endif

TEST(ProgramFolderTest, JoinsTheProgramsFolderWithOneSeparator) {
    int argc = 1;
    char name[] = "settings_file_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    const QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    EXPECT_EQ(SettingsFileName(), folder + QDir::separator() + QStringLiteral("Tamrack.cfg"));
    EXPECT_EQ(DefaultSearchPath(), folder + QDir::separator() + QStringLiteral("dragonw2.nes"));
}

#ifndef _WIN32
// Run only as the copy that the test below places in a folder whose name is not UTF-8: writes
// the settings where the program looks for them.
TEST(ProgramFolderTest, CopyWritesItsSettings) {
    if (std::getenv("TAMRACK_TEST_WRITE_SETTINGS") == nullptr) {
        GTEST_SKIP() << "run by ASettingsFileStaysBesideAProgramInAShiftJisFolder";
    }
    int argc = 1;
    char name[] = "settings_file_test";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    ASSERT_EQ(WriteSettingsFile(SettingsFileName(), Example), std::nullopt);
}

TEST(ProgramFolderTest, ASettingsFileStaysBesideAProgramInAShiftJisFolder) {
    char pattern[] = "/tmp/tamrack-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path folder = fs::path(pattern) / "\x83\x5E\x83\x8D";
    fs::create_directory(folder);
    fs::copy_file("/proc/self/exe", folder / "settings_file_tests");
    fs::permissions(folder / "settings_file_tests", fs::perms::owner_all);
    const pid_t child = fork();
    if (child == 0) {
        ::setenv("TAMRACK_TEST_WRITE_SETTINGS", "1", 1);
        const std::string program = (folder / "settings_file_tests").string();
        ::execl(program.c_str(), program.c_str(),
                "--gtest_filter=ProgramFolderTest.CopyWritesItsSettings", nullptr);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream written(folder / "Tamrack.cfg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n");
    fs::remove_all(pattern);
}
#endif

#ifdef _WIN32

// A file that Windows must not replace: marked read-only, or held open by a program that shares
// it with no one. Either is refused with Permission denied, the old content stays, and nothing is
// left beside it.
struct RefusedCase {
    const char* name;
    bool readOnly;
    bool heldWithoutSharing;
};

void PrintTo(const RefusedCase& row, std::ostream* out) {
    *out << row.name;
}

class RefusedTest : public SettingsFileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, KeepsTheOldFile) {
    const RefusedCase& row = GetParam();
    writeBytes("Tamrack.cfg", "old\r\n\r\n0\r\n");
    const std::wstring file = (m_dir / "Tamrack.cfg").wstring();
    if (row.readOnly) {
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    if (row.heldWithoutSharing) {
        held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    const auto failure = WriteSettingsFile(path("Tamrack.cfg"), Example);
    if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
    }
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, FailureNumber::PermissionDenied);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "old\r\n\r\n0\r\n");
    std::vector<std::string> left = names();
    if (row.heldWithoutSharing && test_files::RunsUnderWine()) {
        // Wine's ReplaceFileW leaves its own temporary file (rfXXXX.tmp) when it fails; Windows'
        // does not. Ours is named after the settings file, and must be gone on both.
        std::erase_if(left, [](const std::string& name) {
            return name.rfind("rf", 0) == 0 && name.ends_with(".tmp");
        });
    }
    EXPECT_EQ(left, std::vector<std::string>{"Tamrack.cfg"});
}

INSTANTIATE_TEST_SUITE_P(Writing, RefusedTest,
                         ::testing::Values(RefusedCase{"read_only", true, false},
                                           RefusedCase{"held_without_sharing", false, true}),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

// A file with a second name (NTFS hard links) is written through, so both names keep seeing the
// same settings; a replace would part them.
TEST_F(SettingsFileTest, AHardLinkedFileIsWrittenThrough) {
    writeBytes("Tamrack.cfg",
               "/a much longer old path than the new one.nes\r\n1234567890\r\n2\r\n");
    ASSERT_TRUE(CreateHardLinkW((m_dir / "shared.cfg").wstring().c_str(),
                                (m_dir / "Tamrack.cfg").wstring().c_str(), nullptr));
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    const std::string written = "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n";
    EXPECT_EQ(readBytes("Tamrack.cfg"), written);
    EXPECT_EQ(readBytes("shared.cfg"), written);
    EXPECT_EQ(names(), (std::vector<std::string>{"Tamrack.cfg", "shared.cfg"}));
}

// A replaced file keeps what Explorer shows of it: here, that it is hidden.
TEST_F(SettingsFileTest, AReplacedFileKeepsItsAttributes) {
    writeBytes("Tamrack.cfg", "old\r\n\r\n0\r\n");
    const std::wstring file = (m_dir / "Tamrack.cfg").wstring();
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    if ((GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0) {
        GTEST_SKIP() << "this file system keeps no hidden attribute (Wine on a file system "
                        "without extended attributes)";
    }
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), Example), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "C:\\Games\\dragonw2.nes\r\n12F3\r\n1\r\n");
    EXPECT_NE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(names(), std::vector<std::string>{"Tamrack.cfg"});
}

// A settings file of an older program, in the system's ANSI code page, reads as that code page
// says; one in UTF-8 as UTF-8. The test runs in a locale whose code page is Windows-1252.
TEST_F(SettingsFileTest, AFileThatIsNotUtf8ReadsInTheAnsiCodePage) {
    UINT codePage = 0;
    ASSERT_NE(
        GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)),
        0);
    if (codePage != 1252) {
        GTEST_SKIP() << "the system's ANSI code page is " << codePage << ", not 1252";
    }
    writeBytes("old.cfg", "C:\\Jeux\\caf\xE9 \x80.nes\r\n12\r\n0\r\n");
    writeBytes("new.cfg", "C:\\Jeux\\caf\xC3\xA9 \xE2\x82\xAC.nes\r\n12\r\n0\r\n");
    for (const char* name : {"old.cfg", "new.cfg"}) {
        const auto read = ReadSettingsFile(path(name));
        ASSERT_TRUE(read) << name;
        EXPECT_EQ(read->path, QStringLiteral("C:\\Jeux\\caf\u00E9 \u20AC.nes")) << name;
    }
}

// Windows names are UTF-16: a lone surrogate, which UTF-8 cannot hold, is written as "?", as
// every other text the file cannot hold is, never as a byte that would make the file not UTF-8.
TEST_F(SettingsFileTest, ALoneSurrogateIsWrittenAsAQuestionMark) {
    const WindowSettings written{QStringLiteral("C:\\a") + QChar(0xDC80) + QStringLiteral(".nes"),
                                 QStringLiteral("1"), 0};
    ASSERT_EQ(WriteSettingsFile(path("Tamrack.cfg"), written), std::nullopt);
    EXPECT_EQ(readBytes("Tamrack.cfg"), "C:\\a?.nes\r\n1\r\n0\r\n");
}

#endif

} // namespace
} // namespace tamrack
