#include "shared/path_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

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

} // namespace
} // namespace tamrack
