// --json read back by a JSON parser, as the programs it is meant for will read it.

#include "cli_test_support.h"

#include "cli/json_printer.h"
#include "shared/searched_file.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tamrack::cli {
namespace {

using testing::hexBytes;
using testing::runCommand;
using testing::TempFolder;

std::vector<nlohmann::json> parseLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        objects.push_back(nlohmann::json::parse(line)); // throws on anything that is not JSON
    }
    return objects;
}

TEST(JsonOutput, GivesBeginMatchEndPerFileAndASummary) {
    const TempFolder folder;
    const std::string plain =
        folder.write("plain \"quoted\"\\name.nes", hexBytes("00 13 24 35 46 13 24 35"));
    const std::string odd = folder.write("line\nfeed\xff\xfe.bin", hexBytes("03 04 05"));
    const std::string none = folder.write("none.bin", hexBytes("00"));
    const std::string missing = folder.path() + "/missing";
    const auto result = runCommand({"--json", "345", plain, odd, missing, none});
    EXPECT_EQ(result.status, 2);
    // Failures stay on the error stream.
    EXPECT_EQ(result.err, "tamrack-scan: " + missing + ": Error 53- File not found\n");
    const auto objects = parseLines(result.out);
    ASSERT_EQ(objects.size(), 10u) << result.out;
    const nlohmann::json plainPath = {{"text", plain}};
    EXPECT_EQ(objects[0], (nlohmann::json{{"type", "begin"}, {"data", {{"path", plainPath}}}}));
    EXPECT_EQ(objects[1]["type"], "match");
    EXPECT_EQ(objects[1]["data"]["path"], plainPath);
    EXPECT_EQ(objects[1]["data"]["offset"], 1);
    EXPECT_EQ(objects[1]["data"]["bytes"], "132435");
    EXPECT_EQ(objects[2]["data"]["offset"], 5);
    EXPECT_EQ(objects[3]["type"], "end");
    EXPECT_EQ(objects[3]["data"]["hits"], 2);
    EXPECT_EQ(objects[3]["data"]["bytes_searched"], 8);
    // A name that is not UTF-8 comes as base64 of its bytes.
    EXPECT_EQ(objects[4]["data"]["path"], (nlohmann::json{{"bytes", Base64(odd)}}));
    EXPECT_EQ(objects[5]["data"]["bytes"], "030405");
    EXPECT_EQ(objects[6]["type"], "end");
    EXPECT_EQ(objects[7]["data"]["path"]["text"], none);
    EXPECT_EQ(objects[8]["data"]["hits"], 0);
    EXPECT_EQ(objects[9]["type"], "summary");
    EXPECT_EQ(objects[9]["data"], (nlohmann::json{{"files", 4},
                                                  {"files_searched", 3},
                                                  {"files_with_hits", 2},
                                                  {"files_failed", 1},
                                                  {"hits", 3},
                                                  {"bytes_searched", 12}}));
}

TEST(JsonOutput, NamesStandardInputAndGivesOffsetsAsIntegers) {
    // The number is written as an integer, never in a floating-point form.
    const auto objects = parseLines(runCommand({"--json", "5", "-"}, "\x05").out);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]["data"]["path"]["text"], "(standard input)");
    EXPECT_TRUE(objects[1]["data"]["offset"].is_number_unsigned());
}

struct SummaryCase {
    const char* name;
    // The arguments after --json: options, the digits 1, files made in the fixture folder.
    std::function<std::vector<std::string>(const TempFolder&)> arguments;
    std::uint64_t searched;
    std::uint64_t failed;
    // Reads fail after the first piece, as when a file shrinks or a disk fails under the scan.
    bool failPartWay = false;
};

void PrintTo(const SummaryCase& row, std::ostream* out) {
    *out << row.name;
}

class JsonSummaryTest : public ::testing::TestWithParam<SummaryCase> {
protected:
    void TearDown() override { SearchedFile::SetReadFaultHookForTesting(nullptr); }
};

// A program totals the summary without knowing how each file went: every file counts once, as
// searched to its end or as failed, and each failed one has its message on the error stream.
TEST_P(JsonSummaryTest, CountsEveryFileOnceAsSearchedOrFailed) {
    const SummaryCase& row = GetParam();
    const TempFolder folder;
    if (row.failPartWay) {
        SearchedFile::SetReadFaultHookForTesting(
            [](std::uint64_t byteOffset) { return byteOffset > 0 ? EIO : 0; });
    }
    std::vector<std::string> arguments{"--json", "--chunk-size=4"};
    for (const std::string& argument : row.arguments(folder)) {
        arguments.push_back(argument);
    }
    const auto result = runCommand(arguments);
    const auto objects = parseLines(result.out);
    ASSERT_FALSE(objects.empty());
    const nlohmann::json& summary = objects.back()["data"];
    EXPECT_EQ(summary["files_searched"], row.searched) << result.out;
    EXPECT_EQ(summary["files_failed"], row.failed) << result.out;
    EXPECT_EQ(summary["files"], row.searched + row.failed) << result.out;
    EXPECT_EQ(static_cast<std::uint64_t>(std::count(result.err.begin(), result.err.end(), '\n')),
              row.failed)
        << result.err;
}

std::string ones(const TempFolder& folder, const std::string& name) {
    return folder.write(name, hexBytes("01 00 01 00 01 00 01 00 01"));
}

const SummaryCase SummaryCases[] = {
    {"all_searched",
     [](const TempFolder& f) {
         return std::vector<std::string>{"1", ones(f, "a"), ones(f, "b")};
     },
     2, 0},
    {"missing_file",
     [](const TempFolder& f) {
         return std::vector<std::string>{"1", ones(f, "a"), f.path() + "/missing"};
     },
     1, 1},
    {"fails_part_way",
     [](const TempFolder& f) {
         return std::vector<std::string>{"1", ones(f, "a")};
     },
     0, 1, true},
    {"walk_reports_a_loop_and_a_dangling_link",
     [](const TempFolder& f) {
         std::filesystem::create_directory(f.path() + "/tree");
         ones(f, "tree/a");
         std::filesystem::create_symlink(".", f.path() + "/tree/loop");
         std::filesystem::create_symlink("missing", f.path() + "/tree/dangling");
         return std::vector<std::string>{"-rL", "1", f.path() + "/tree"};
     },
     1, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, JsonSummaryTest, ::testing::ValuesIn(SummaryCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Base64Case {
    const char* name;
    std::string bytes;
    const char* text;
};

class Base64Test : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64Test, EncodesAsTheStandardSays) {
    EXPECT_EQ(Base64(GetParam().bytes), GetParam().text);
}

// The examples of the base64 standard, and bytes that are not text.
const Base64Case Base64Cases[] = {
    {"empty", "", ""},
    {"f", "f", "Zg=="},
    {"fo", "fo", "Zm8="},
    {"foo", "foo", "Zm9v"},
    {"foob", "foob", "Zm9vYg=="},
    {"fooba", "fooba", "Zm9vYmE="},
    {"foobar", "foobar", "Zm9vYmFy"},
    {"high_bytes", std::string("\xff\xfe\x00\x80", 4), "//4AgA=="},
};

INSTANTIATE_TEST_SUITE_P(Table, Base64Test, ::testing::ValuesIn(Base64Cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
