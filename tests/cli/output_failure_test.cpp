// A failing output: the buffer keeps the first failure and writes nothing after it, and a reader
// that has gone is told apart from every other failure on each system.

#include "cli/output_buffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tamrack::cli {
namespace {

TEST(OutputBuffer, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    std::vector<std::string> drained;
    const Failure full = FailureFromErrno(ENOSPC);
    OutputBuffer out(
        [&](std::string_view bytes) -> std::optional<Failure> {
            drained.emplace_back(bytes);
            if (drained.size() == 2) {
                return full;
            }
            return std::nullopt;
        },
        8);
    out.append("first");
    out.flush();
    EXPECT_FALSE(out.failure().has_value());
    out.append("second");
    out.flush();
    ASSERT_TRUE(out.failure().has_value());
    EXPECT_EQ(out.failure()->systemCode, ENOSPC);
    // Lines keep coming from printers that do not know: they go nowhere, whatever their size.
    out.append("third");
    out.append("a text longer than the block");
    out.flush();
    out.writeThrough("a large block");
    out.fail(FailureFromErrno(EIO));
    EXPECT_EQ(drained, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(out.failure()->systemCode, ENOSPC) << "the first failure stays";
}

struct ReaderCase {
    const char* name;
    Failure failure;
    bool readerGone;
};

void PrintTo(const ReaderCase& row, std::ostream* out) {
    *out << row.name;
}

class ReaderHasGoneTest : public ::testing::TestWithParam<ReaderCase> {};

// Only a reader that has gone ends the command quietly; a full disk or a failing device must be
// reported, though all of them may share one number.
TEST_P(ReaderHasGoneTest, TellsAClosedPipeFromOtherFailures) {
    EXPECT_EQ(ReaderHasGone(GetParam().failure), GetParam().readerGone);
}

const ReaderCase ReaderCases[] = {
#ifdef _WIN32
    {"broken_pipe", FailureFromWindowsError(ERROR_BROKEN_PIPE), true},
    {"pipe_being_closed", FailureFromWindowsError(ERROR_NO_DATA), true},
    {"pipe_without_reader", FailureFromWindowsError(ERROR_PIPE_NOT_CONNECTED), true},
    {"disk_full", FailureFromWindowsError(ERROR_DISK_FULL), false},
    {"access_denied", FailureFromWindowsError(ERROR_ACCESS_DENIED), false},
#else
    {"broken_pipe", FailureFromErrno(EPIPE), true},
    {"disk_full", FailureFromErrno(ENOSPC), false},
    {"io_error", FailureFromErrno(EIO), false},
    // Same number as a broken pipe, another cause.
    {"bad_descriptor", FailureFromErrno(EBADF), false},
#endif
    {"not_from_the_system", MakeFailure(FailureNumber::OutOfMemory), false},
};

INSTANTIATE_TEST_SUITE_P(Table, ReaderHasGoneTest, ::testing::ValuesIn(ReaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
