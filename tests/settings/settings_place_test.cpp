// Where the settings file lives: beside the program, or, in the package's build, in each
// user's configuration folder. The real program of each build is checked by
// tests/tools/settings_place_test.sh; these are the rules for every environment it may meet.
#include "settings/settings_place.h"
#include "shared/ui/path_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sys/stat.h>

namespace tamrack {
namespace {

namespace fs = std::filesystem;

struct PlaceCase {
    const char* name;
    SettingsPlace place;
    const char* configHome;
    const char* home;
    const char* expected;
};

void PrintTo(const PlaceCase& row, std::ostream* out) {
    *out << row.name;
}

class SettingsFolderTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(SettingsFolderTest, FollowsTheRuleOfThePlace) {
    const PlaceCase& c = GetParam();
    const UserFolders user{QByteArray(c.configHome), QByteArray(c.home)};
    EXPECT_EQ(SettingsFolder(c.place, QStringLiteral("/opt/tamrack"), user),
              QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Places, SettingsFolderTest,
    ::testing::Values(
        PlaceCase{"beside_program_whatever_the_user", SettingsPlace::BesideProgram,
                  "/home/ada/.cfg", "/home/ada", "/opt/tamrack"},
        PlaceCase{"xdg_config_home", SettingsPlace::PerUser, "/home/ada/.cfg", "/home/ada",
                  "/home/ada/.cfg/tamrack"},
        PlaceCase{"xdg_config_home_ending_in_a_slash", SettingsPlace::PerUser, "/cfg/", "/home/ada",
                  "/cfg/tamrack"},
        PlaceCase{"home_without_xdg_config_home", SettingsPlace::PerUser, "", "/home/ada",
                  "/home/ada/.config/tamrack"},
        // A relative XDG_CONFIG_HOME is to be ignored: it would follow the current folder.
        PlaceCase{"relative_xdg_config_home", SettingsPlace::PerUser, "cfg", "/home/ada",
                  "/home/ada/.config/tamrack"},
        PlaceCase{"home_of_root", SettingsPlace::PerUser, "", "/", "/.config/tamrack"},
        // Without a home no file: not "/Tamrack.cfg", nor one in the current folder.
        PlaceCase{"no_home", SettingsPlace::PerUser, "", "", ""},
        PlaceCase{"relative_home", SettingsPlace::PerUser, "cfg", "ada", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsFolderTest, AHomeThatIsNotUtf8KeepsItsBytes) {
    const QString folder =
        SettingsFolder(SettingsPlace::PerUser, {}, UserFolders{{}, "/home/\x83\x5E"});
    EXPECT_EQ(PathToBytes(folder), QByteArray("/home/\x83\x5E/.config/tamrack"));
}

// The first close of a per-user build makes ~/.config/tamrack; an existing folder on the way
// keeps its mode, and a name that is not UTF-8 is made with its own bytes.
TEST(MakeFolderPathTest, MakesEachMissingFolderForItsOwnerAlone) {
    char pattern[] = "/tmp/tamrack-place-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path top(pattern);
    fs::create_directory(top / "home");
    fs::permissions(top / "home", fs::perms(0755));
    const fs::path wanted = top / "home" / "\x83\x5E" / ".config" / "tamrack";

    const std::string bytes = wanted.string();
    MakeFolderPath(
        PathFromBytes(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))));

    const auto modeOf = [](const fs::path& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
    };
    EXPECT_EQ(modeOf(top / "home"), 0755u);
    EXPECT_EQ(modeOf(top / "home" / "\x83\x5E"), 0700u);
    EXPECT_EQ(modeOf(top / "home" / "\x83\x5E" / ".config"), 0700u);
    EXPECT_EQ(modeOf(wanted), 0700u);
    EXPECT_TRUE(fs::is_directory(wanted));
    fs::remove_all(top);
}

} // namespace
} // namespace tamrack
