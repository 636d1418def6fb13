#include "cli/output_buffer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <ostream>

namespace tamrack::cli {
namespace {

// The most an ordinary user may give a pipe; root may go past it, so the tests stay below.
std::size_t pipeMaxSize() {
    std::ifstream in("/proc/sys/fs/pipe-max-size");
    std::size_t size = 0;
    return in >> size ? size : 0;
}

struct PipeCase {
    const char* name;
    std::size_t before;   // the pipe's size set before the buffer is made; 0 leaves the default
    std::size_t capacity; // the buffer's
    std::size_t after;    // the least size the pipe must have afterwards
};

void PrintTo(const PipeCase& row, std::ostream* out) {
    *out << row.name;
}

class OutputBufferPipeTest : public ::testing::TestWithParam<PipeCase> {};

// A writer that fills a 64 KiB pipe a megabyte at a time wakes its reader sixteen times a
// block; the buffer makes the pipe hold a whole block, and never makes it smaller.
TEST_P(OutputBufferPipeTest, MakesThePipeHoldABlock) {
    const auto& c = GetParam();
    if (pipeMaxSize() < std::size_t{1} << 20) {
        GTEST_SKIP() << "pipes here may not hold a megabyte";
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    if (c.before != 0) {
        ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(c.before)), 0);
    }
    {
        OutputBuffer out(fds[1], c.capacity);
        out.append("text");
        out.flush();
    }
    EXPECT_GE(static_cast<std::size_t>(::fcntl(fds[1], F_GETPIPE_SZ)), c.after);
    char read[8] = {};
    EXPECT_EQ(::read(fds[0], read, sizeof read), 4);
    ::close(fds[0]);
    ::close(fds[1]);
}

INSTANTIATE_TEST_SUITE_P(Table, OutputBufferPipeTest,
                         ::testing::Values(PipeCase{"default_pipe_grows_to_a_block", 0,
                                                    OutputBuffer::DefaultCapacity,
                                                    OutputBuffer::DefaultCapacity},
                                           PipeCase{"larger_pipe_is_kept", std::size_t{1} << 20,
                                                    64 * 1024, std::size_t{1} << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack::cli
