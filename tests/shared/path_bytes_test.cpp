#include "shared/path_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include "shared/native_path.h"
#include "tests/support/test_files.h"

#include <fstream>
#include <iterator>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tamrack {
namespace {

struct NameCase {
    const char* name;
    std::string bytes;
    std::u16string text; // what the lists and the path box hold
};

class PathBytesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathBytesTest, DecodesAsExpectedAndEncodesBackToTheSameBytes) {
    const NameCase& param = GetParam();
    EXPECT_EQ(DecodePathBytes(param.bytes), param.text);
    EXPECT_EQ(EncodePathText(param.text), param.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PathBytesTest,
    ::testing::Values(
        NameCase{"Ascii", "/roms/a.nes", u"/roms/a.nes"},
        NameCase{"Utf8", "/\xC3\xA9/\xE2\x82\xAC\xF0\x9F\x8E\xAE", u"/\u00E9/\u20AC\U0001F3AE"},
        // "タ" and "ロ" in Shift-JIS: the lead bytes are not UTF-8, the trail bytes are ASCII.
        NameCase{"ShiftJis", "\x83\x5E\x83\x8D.nes", u"\xDC83^\xDC83\xDC8D.nes"},
        NameCase{"Latin1", "caf\xE9", u"caf\xDCE9"},
        NameCase{"LoneContinuation", "a\x80z", u"a\xDC80z"},
        NameCase{"CutAtTheEnd", "x\xE3\x81", u"x\xDCE3\xDC81"},
        NameCase{"Overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        NameCase{"EncodedSurrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
        NameCase{"PastTheLastCodePoint", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        NameCase{"ReplacementCharacterItself", "\xEF\xBF\xBD", u"\uFFFD"},
        NameCase{"Empty", "", u""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

TEST(PathBytesEncodeTest, ALoneSurrogateThatStandsForNoByteIsWrittenAsAQuestionMark) {
    EXPECT_EQ(EncodePathText(u"1\xD800"
                             u"2\xDC7F"
                             u"3"),
              "1?2?3");
}

TEST(PathBytesEncodeTest, EveryByteComesBackAloneAndInPairs) {
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(EncodePathText(DecodePathBytes(bytes)), bytes) << first << " " << second;
        }
    }
}

// Longer runs mix valid sequences of every length with stray bytes, cut sequences and bytes that
// only look like lead bytes.
TEST(PathBytesEncodeTest, RandomNamesComeBackByteForByte) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> length(0, 24);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 100000; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& c : bytes) {
            c = static_cast<char>(byte(random));
        }
        const std::u16string text = DecodePathBytes(bytes);
        ASSERT_EQ(EncodePathText(text), bytes);
        ASSERT_EQ(DecodePathBytes(EncodePathText(text)), text);
    }
}

#ifdef _WIN32

// Run only as the copy that the test below places in a folder of its own: writes the folder it
// finds itself in to the file the test names.
TEST(ExecutableFolderTest, CopyReportsItsFolder) {
    const char* report = std::getenv("TAMRACK_TEST_FOLDER_REPORT");
    if (report == nullptr) {
        GTEST_SKIP() << "run by AProgramInAFolderOfAnyNameFindsItsFolder";
    }
    test_files::WriteWholeFile(report, ExecutableFolderBytes());
}

// A folder name beyond the ANSI code page (Japanese, an accent, a character above U+FFFF) comes
// back as its UTF-8, which is what the program's paths are made of; the ANSI form of the name
// would have "?" in their place.
TEST(ExecutableFolderTest, AProgramInAFolderOfAnyNameFindsItsFolder) {
    const auto base = test_files::MakeFolder(std::filesystem::temp_directory_path(), "tamrack-");
    const std::string folder =
        Utf8FromUtf16(base.wstring()) + "\\\xE3\x83\x89\xE3\x83\xA9 caf\xC3\xA9 \xF0\x9F\x8E\xAE";
    ASSERT_TRUE(CreateDirectoryW(test_files::Wide(folder).c_str(), nullptr));
    const std::string program = folder + "\\shared_tests.exe";
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    ASSERT_TRUE(CopyFileW(self, test_files::Wide(program).c_str(), TRUE));
    const std::string report = Utf8FromUtf16(base.wstring()) + "\\report.txt";
    ASSERT_TRUE(SetEnvironmentVariableA("TAMRACK_TEST_FOLDER_REPORT", report.c_str()));

    std::wstring commandLine = L"\"" + test_files::Wide(program) +
                               L"\" --gtest_filter=ExecutableFolderTest.CopyReportsItsFolder";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    SetEnvironmentVariableA("TAMRACK_TEST_FOLDER_REPORT", nullptr);
    EXPECT_EQ(exitCode, 0u);

    std::string reported;
    {
        std::ifstream written(std::filesystem::path(test_files::Wide(report)), std::ios::binary);
        reported.assign(std::istreambuf_iterator<char>(written), {});
    }
    EXPECT_EQ(reported, folder);
    std::filesystem::remove_all(base);
}

#else

TEST(FolderOfLinkTargetTest, KeepsTheBytesOfTheTargetsFolder) {
    char pattern[] = "/tmp/tamrack-link-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string target = dir + "/\x83\x5E\xFF/program";
    ASSERT_EQ(::symlink(target.c_str(), (dir + "/exe").c_str()), 0);
    EXPECT_EQ(FolderOfLinkTarget(dir + "/exe"), dir + "/\x83\x5E\xFF");
    EXPECT_EQ(FolderOfLinkTarget(dir + "/no-such-link"), "");
    std::filesystem::remove_all(dir);
}

TEST(FolderOfLinkTargetTest, TheExecutablesFolderHoldsTheExecutable) {
    const std::string folder = ExecutableFolderBytes();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::filesystem::exists(folder + "/shared_tests"));
}

#endif

} // namespace
} // namespace tamrack
