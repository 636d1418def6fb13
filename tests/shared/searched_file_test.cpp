#include "shared/searched_file.h"

#include "shared/failure.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tamrack {
namespace {

namespace fs = std::filesystem;

class SearchedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tamrack-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        SearchedFile::SetReadFaultHookForTesting({});
        fs::remove_all(m_dir);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::int32_t openFailure(const std::string& path) {
        try {
            SearchedFile file;
            file.open(path);
            return 0;
        } catch (const FailureError& error) {
            return error.failure().number;
        }
    }
    fs::path m_dir;
};

TEST_F(SearchedFileTest, ReadsTheWholeFile) {
    const auto path = write("a.bin", std::string("\x00\x13\x24\xFF", 4));
    EXPECT_EQ(SearchedFile::LengthByName(path), 4u);
    SearchedFile file;
    file.open(path);
    ASSERT_EQ(file.length(), 4u);
    const ByteBuffer buffer = file.readAll();
    ASSERT_EQ(buffer.size(), 4u);
    EXPECT_EQ(buffer.data()[3], 0xFF);
}

TEST_F(SearchedFileTest, RefusesWhatIsNotARegularFile) {
    const auto fifo = (m_dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(openFailure(fifo), FailureNumber::PathFileAccessError) << "a FIFO must not block";
    EXPECT_EQ(openFailure(m_dir.string()), FailureNumber::PathFileAccessError) << "a folder";
    EXPECT_EQ(openFailure("/dev/zero"), FailureNumber::PathFileAccessError) << "a device";
    EXPECT_EQ(openFailure(""), FailureNumber::BadFileName);
    EXPECT_EQ(openFailure((m_dir / "missing").string()), FailureNumber::FileNotFound);
}

TEST_F(SearchedFileTest, LengthByNameFailsForAMissingFileAndAnEmptyPath) {
    const auto numberOf = [](const std::string& path) {
        try {
            SearchedFile::LengthByName(path);
            return 0;
        } catch (const FailureError& error) {
            return error.failure().number;
        }
    };
    EXPECT_EQ(numberOf((m_dir / "missing").string()), 53);
    EXPECT_EQ(numberOf((m_dir / "nofolder" / "x").string()), 53);
    EXPECT_EQ(numberOf(""), 52);
    EXPECT_FALSE(fs::exists(m_dir / "missing")) << "asking the length creates nothing";
}

TEST_F(SearchedFileTest, AFileThatShrankAfterOpeningFailsInsteadOfReadingGarbage) {
    const auto path = write("shrinks.bin", std::string(100, 'x'));
    SearchedFile file;
    file.open(path);
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    try {
        file.readAll();
        FAIL() << "read a truncated file as if whole";
    } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().number, FailureNumber::InputPastEndOfFile);
    }
}

TEST_F(SearchedFileTest, AnInjectedReadFaultReachesTheCaller) {
    const auto path = write("b.bin", "0123456789");
    SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
    SearchedFile file;
    file.open(path);
    try {
        file.readAll();
        FAIL() << "no failure";
    } catch (const FailureError& error) {
        EXPECT_EQ(ErrorReportText(error.failure()), "Error 57- Device I/O error");
    }
}

// Reading at an offset gives the bytes there as the file holds them now: fewer where it ends,
// none past its end (a file that shrank since it was opened included), and faults as failures.
TEST_F(SearchedFileTest, ReadsAtAnOffsetUpToTheFilesEnd) {
    const auto path = write("rows.bin", "0123456789");
    SearchedFile file;
    file.open(path);
    std::array<std::uint8_t, 4> into{};
    ASSERT_EQ(file.readAt(3, into), 4u);
    EXPECT_EQ(std::string(into.begin(), into.end()), "3456");
    EXPECT_EQ(file.readAt(8, into), 2u) << "the file ends after two bytes";
    EXPECT_EQ(file.readAt(10, into), 0u);
    EXPECT_EQ(file.readAt(std::uint64_t{1} << 40, into), 0u);
    ASSERT_EQ(truncate(path.c_str(), 5), 0);
    EXPECT_EQ(file.readAt(3, into), 2u) << "read as the file is now, not as it was opened";
    SearchedFile::SetReadFaultHookForTesting([](std::uint64_t at) { return at == 1 ? EIO : 0; });
    try {
        file.readAt(1, into);
        FAIL() << "no failure";
    } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().number, FailureNumber::DeviceIoError);
    }
}

TEST_F(SearchedFileTest, DeletesOnlyAnEmptyRegularFile) {
    const auto empty = write("empty.bin", "");
    const auto full = write("full.bin", "data");
    SearchedFile::DeleteEmptyFile(empty);
    EXPECT_FALSE(fs::exists(empty));
    EXPECT_THROW(SearchedFile::DeleteEmptyFile(full), FailureError);
    EXPECT_TRUE(fs::exists(full)) << "a file that got bytes since it was looked at is kept";
    EXPECT_THROW(SearchedFile::DeleteEmptyFile(m_dir.string()), FailureError);
    EXPECT_TRUE(fs::exists(m_dir));
}

} // namespace
} // namespace tamrack
