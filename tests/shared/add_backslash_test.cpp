/*
 * Checks AddBackslash against a table of separators and paths, then its default separator. Each
 * call must change the caller's string in place and return a reference to that same string.
 */
#include "shared/add_backslash.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

namespace tamrack {
namespace {

// One row: the separator passed in, the text before the call and the text expected after it.
struct BackslashCase {
    const char* name;
    char separator;
    const char* before;
    const char* after;
};

// Test names show the row's name rather than its bytes.
void PrintTo(const BackslashCase& row, std::ostream* out) {
    *out << row.name;
}

class AddBackslashTest : public ::testing::TestWithParam<BackslashCase> {};

TEST_P(AddBackslashTest, AppendsOnlyWhenTheLastCharacterIsNotTheSeparator) {
    const auto& c = GetParam();
    std::string path = c.before;
    std::string& returned = AddBackslash(path, c.separator);
    EXPECT_EQ(path, c.after);
    EXPECT_EQ(&returned, &path) << "changes the caller's text itself";
}

// Only the given separator counts, so "C:/" with '\\' becomes "C:/\\", "a\\" with '/' becomes
// "a\\/", and an empty text becomes the separator alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AddBackslashTest,
    ::testing::Values(BackslashCase{"windows_folder", '\\', "C:\\Tools", "C:\\Tools\\"},
                      BackslashCase{"windows_root", '\\', "C:\\", "C:\\"},
                      BackslashCase{"windows_empty", '\\', "", "\\"},
                      BackslashCase{"windows_slash_is_not_its_separator", '\\', "C:/", "C:/\\"},
                      BackslashCase{"posix_folder", '/', "/opt/tamrack", "/opt/tamrack/"},
                      BackslashCase{"posix_root", '/', "/", "/"},
                      BackslashCase{"posix_empty", '/', "", "/"},
                      BackslashCase{"posix_backslash_is_a_name", '/', "a\\", "a\\/"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no separator given, the call must append NativeSeparator.
TEST(AddBackslash, UsesThePlatformSeparatorByDefault) {
    std::string path = "x";
    EXPECT_EQ(AddBackslash(path), std::string("x") + NativeSeparator);
}

} // namespace
} // namespace tamrack
