#include "shared/searched_file.h"

#include "shared/failure.h"
#include "tests/shared/open_failure.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tamrack {
namespace {

namespace fs = std::filesystem;

class SearchedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = test_files::MakeFolder(fs::temp_directory_path(), "tamrack-file-");
    }
    void TearDown() override {
        SearchedFile::SetReadFaultHookForTesting({});
        fs::remove_all(m_dir);
    }
    std::string write(const std::string& name, const std::string& bytes) {
        const auto path = (m_dir / name).string();
        test_files::WriteWholeFile(path, bytes);
        return path;
    }
    static std::int32_t openFailure(const std::string& path) {
        return testing::OpenFailureNumber(path);
    }
    fs::path m_dir;
};

// Everything the reader gives, asking for `pieceSize` bytes at a time as a scan would.
std::string readToEnd(SearchedFile& file, std::size_t pieceSize = 4096) {
    std::string all;
    std::string piece(pieceSize, '\xEE');
    auto* into = reinterpret_cast<std::uint8_t*>(piece.data());
    for (std::size_t got = file.read(into, pieceSize); got != 0; got = file.read(into, pieceSize)) {
        EXPECT_LE(got, pieceSize);
        all.append(piece, 0, got);
    }
    return all;
}

// A file with holes: `layout` is a list of (offset, bytes) written into a file of `length`.
struct SparseLayout {
    const char* name;
    std::uint64_t length;
    std::vector<std::pair<std::uint64_t, std::string>> data;
};

TEST_F(SearchedFileTest, ReadsTheWholeFile) {
    const auto path = write("a.bin", std::string("\x00\x13\x24\xFF", 4));
    EXPECT_EQ(SearchedFile::LengthByName(path), 4u);
    SearchedFile file;
    file.open(path);
    ASSERT_EQ(file.length(), 4u);
    EXPECT_EQ(readToEnd(file, 1), std::string("\x00\x13\x24\xFF", 4));
    EXPECT_EQ(file.read(nullptr, 1), 0u) << "the end stays the end";
}

class SparseReadTest : public SearchedFileTest,
                       public ::testing::WithParamInterface<SparseLayout> {};

// Holes come back as the zeros they read as, data as it is, at every piece size; and only the
// data is read from the file (the fault hook sees every read of it).
TEST_P(SparseReadTest, HolesReadAsZerosWithoutBeingRead) {
    const SparseLayout& layout = GetParam();
    const auto path = (m_dir / "sparse.bin").string();
    std::string expected(layout.length, '\0');
    ASSERT_TRUE(test_files::WriteSparseFile(path, layout.length, layout.data));
    for (const auto& [offset, bytes] : layout.data) {
        expected.replace(offset, bytes.size(), bytes);
    }
    // Where the file system reports no holes (Wine, FAT), the same bytes come from plain reads.
    const bool skipsHoles = test_files::HolesAreReported(path);
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{1} << 20}) {
        std::uint64_t bytesAskedFor = 0;
        std::uint64_t lastOffset = 0;
        SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t offset) {
            bytesAskedFor += offset >= lastOffset ? 1 : 0;
            lastOffset = offset;
            return 0;
        });
        SearchedFile file;
        file.open(path);
        // A few bytes at a time over megabytes proves something only where there are holes to
        // cross, and a byte at a time proves nothing more than seven do. (Under Wine, where no
        // hole is reported, each of those reads is a call into Wine that costs microseconds.)
        const bool smallPiecesOverMegabytes = pieceSize < 4096 && layout.length > 100'000;
        if (smallPiecesOverMegabytes && (pieceSize == 1 || !skipsHoles)) {
            continue;
        }
        ASSERT_EQ(readToEnd(file, pieceSize), expected) << "piece " << pieceSize;
        if (skipsHoles && pieceSize == (std::size_t{1} << 20)) {
            // One read per data extent at most per MiB: the holes' megabytes were never read.
            EXPECT_LE(bytesAskedFor, layout.data.size() + 2) << "piece " << pieceSize;
        }
    }
}

const SparseLayout SparseLayouts[] = {
    {"all-hole", 3 << 20, {}},
    {"data-then-hole", 3 << 20, {{0, "\x13\x24\x35"}}},
    {"hole-then-data-at-the-end", 3 << 20, {{(3 << 20) - 2, "\x05\x1A"}}},
    {"data-between-holes", 5 << 20, {{2 << 20, std::string(5000, '\x11')}}},
    {"data-islands", 9 << 20, {{0, "A"}, {4 << 20, "BB"}, {(9 << 20) - 1, "C"}}},
    {"small-without-holes", 10, {{0, "0123456789"}}},
};
INSTANTIATE_TEST_SUITE_P(Layouts, SparseReadTest, ::testing::ValuesIn(SparseLayouts),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_F(SearchedFileTest, BytesAppendedAfterOpeningAreNotRead) {
    // Also past a hole at the end: growth must never be taken for a hole, nor searched.
    for (const bool holeAtEnd : {false, true}) {
        const auto path = write("grows.bin", std::string(100, '\x11'));
        if (holeAtEnd) {
            ASSERT_TRUE(test_files::Truncate(path, 3 << 20));
        }
        SearchedFile file;
        file.open(path);
        const std::uint64_t atOpen = file.length();
        {
            std::ofstream more(path, std::ios::binary | std::ios::app);
            more << std::string(1 << 20, '\x11');
        }
        ASSERT_EQ(fs::file_size(path), atOpen + (1 << 20)) << "the file did not grow";
        const std::string got = readToEnd(file, 65536);
        ASSERT_EQ(got.size(), atOpen) << "hole at end " << holeAtEnd;
        EXPECT_EQ(got.substr(0, 100), std::string(100, '\x11'));
    }
}

TEST_F(SearchedFileTest, RefusesWhatIsNotARegularFile) {
    EXPECT_EQ(openFailure(m_dir.string()), FailureNumber::PathFileAccessError) << "a folder";
    EXPECT_EQ(openFailure(""), FailureNumber::BadFileName);
    EXPECT_EQ(openFailure((m_dir / "missing").string()), FailureNumber::FileNotFound);
#ifndef _WIN32
    // Windows has devices and pipes of its own; searched_file_win_test.cpp tries those.
    const auto fifo = (m_dir / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(openFailure(fifo), FailureNumber::PathFileAccessError) << "a FIFO must not block";
    EXPECT_EQ(openFailure("/dev/zero"), FailureNumber::PathFileAccessError) << "a device";
#endif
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
#ifdef _WIN32
    // Windows tells a missing folder on the way from a missing file.
    EXPECT_EQ(numberOf((m_dir / "nofolder" / "x").string()), 76);
#else
    EXPECT_EQ(numberOf((m_dir / "nofolder" / "x").string()), 53);
#endif
    EXPECT_EQ(numberOf(""), 52);
    EXPECT_FALSE(fs::exists(m_dir / "missing")) << "asking the length creates nothing";
}

TEST_F(SearchedFileTest, AFileThatShrankAfterOpeningFailsInsteadOfReadingGarbage) {
    const auto path = write("shrinks.bin", std::string(100, 'x'));
    SearchedFile file;
    file.open(path);
    std::uint8_t piece[8];
    ASSERT_EQ(file.read(piece, sizeof piece), sizeof piece);
    ASSERT_TRUE(test_files::Truncate(path, 10));
    try {
        readToEnd(file, sizeof piece);
        FAIL() << "read a truncated file as if whole";
    } catch (const FailureError& error) {
        EXPECT_EQ(error.failure().number, FailureNumber::InputPastEndOfFile);
    }
}

TEST_F(SearchedFileTest, ASparseFileThatShrankFailsInsteadOfGivingZeros) {
    const auto path = (m_dir / "sparse-shrinks.bin").string();
    ASSERT_TRUE(test_files::WriteSparseFile(path, 4 << 20, {{0, "x"}}));
    SearchedFile file;
    file.open(path);
    std::uint8_t piece[16];
    ASSERT_GE(file.read(piece, sizeof piece), 1u);
    ASSERT_TRUE(test_files::Truncate(path, 1));
    EXPECT_THROW(readToEnd(file, 1 << 20), FailureError);
}

TEST_F(SearchedFileTest, AStreamIsReadToItsEnd) {
    int ends[2];
    ASSERT_TRUE(test_files::MakePipe(ends));
    const std::string sent(100'000, '\x42');
    // More than the pipe holds, so the reader sees it arrive in parts and then its end.
    std::thread writer([&] {
        test_files::WriteTo(ends[1], sent);
        test_files::CloseFd(ends[1]);
    });
    SearchedFile file;
    file.openStream(ends[0]);
    EXPECT_EQ(readToEnd(file, 3000), sent);
    file.close();
    writer.join();
    EXPECT_EQ(test_files::CloseFd(ends[0]), 0)
        << "a stream's descriptor belongs to whoever handed it over";
}

// Only a file that gives no byte is empty. The files of /proc report length 0 and make their
// bytes as they are read: they are read to their end, in pieces of any size, as a stream is.
TEST_F(SearchedFileTest, AFileOfLengthZeroIsEmptyOnlyWhenItGivesNoByte) {
    SearchedFile empty;
    empty.open(write("empty.bin", ""));
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(readToEnd(empty), "");
#ifdef _WIN32
    GTEST_SKIP() << "no file of length 0 holds bytes on Windows";
#else
    const char* const made = "/proc/version"; // the same text at every read
    std::ifstream in(made, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    if (expected.empty()) {
        GTEST_SKIP() << "no " << made;
    }
    for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
        SearchedFile file;
        file.open(made);
        EXPECT_EQ(file.length(), 0u);
        EXPECT_FALSE(file.isEmpty());
        EXPECT_EQ(readToEnd(file, pieceSize), expected) << pieceSize;
    }
#endif
}

TEST_F(SearchedFileTest, KnowsWhenTheOutputIsTheFileItself) {
    const auto path = write("out.txt", "0000");
    const auto other = write("other.txt", "0000");
    SearchedFile file;
    file.open(path);
    const int same = test_files::OpenForTest(path, O_WRONLY | O_APPEND);
    const int different = test_files::OpenForTest(other, O_WRONLY | O_APPEND);
    const int device = test_files::OpenForTest(test_files::NullDevice, O_WRONLY);
    ASSERT_GE(same, 0);
    ASSERT_GE(device, 0);
    EXPECT_TRUE(file.isSameFileAs(same));
    EXPECT_FALSE(file.isSameFileAs(different));
    EXPECT_FALSE(file.isSameFileAs(device));
    test_files::CloseFd(same);
    test_files::CloseFd(different);
    test_files::CloseFd(device);
}

TEST_F(SearchedFileTest, AnInjectedReadFaultReachesTheCaller) {
    const auto path = write("b.bin", "0123456789");
    SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
    SearchedFile file;
    file.open(path);
    try {
        readToEnd(file);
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
    ASSERT_TRUE(test_files::Truncate(path, 5));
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
