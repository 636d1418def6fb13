// The hand-over of files searched in parallel: their output comes out in their order, whole and
// unmixed, while what waits for its turn stays within the budget.

#include "cli/ordered_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tamrack::cli {
namespace {

// Bytes that may wait behind the head file; the first test allows one Block over it, since a
// single write may overshoot.
constexpr std::size_t Budget = 4096;
constexpr std::size_t Block = 700;

// Gives exactly Block bytes: a "[file.block]" tag padded with one letter, e.g. file 3 block 1 is
// "[3.1]" followed by 695 'd's, so any misordering or mixing changes the text.
std::string blockText(int file, int block) {
    std::string text = "[" + std::to_string(file) + "." + std::to_string(block) + "]";
    text.resize(Block, static_cast<char>('a' + file % 26));
    return text;
}

// Cases are checked in order: file 35 gets 0 blocks, not 40; file 7 gets 40 blocks, 28,000 bytes;
// file 4 gets 1 + 1 = 2.
int blockCount(int file) {
    // Some files print nothing, some far more than the budget.
    return file % 5 == 0 ? 0 : file % 7 == 0 ? 40 : 1 + file % 3;
}

// Appends each handed-on chunk and each outcome's report as "<n>", so the text shows both order
// and where each file ends.
class Collector : public OrderedOutput::Writer {
public:
    explicit Collector(OrderedOutput& ordered) : m_ordered(ordered) {}
    void output(std::string_view bytes) override {
        text += bytes;
        // Sampled after every chunk, so the peak of waiting bytes is seen while output flows.
        mostHeld = std::max(mostHeld, m_ordered.heldAfterHead());
    }
    void finished(FileOutcome& outcome) override { text += "<" + outcome.report + ">"; }

    std::string text;
    std::size_t mostHeld = 0;

private:
    OrderedOutput& m_ordered;
};

TEST(OrderedOutput, HandsEveryFileOnInOrderWithinTheBudget) {
    constexpr int Files = 200;
    OrderedOutput ordered(Budget, 16);
    std::atomic<int> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            std::mt19937 random(static_cast<unsigned>(w));
            // The shared counter hands each file index to exactly one worker, and the random
            // yields shuffle which worker runs ahead.
            for (int file = next++; file < Files; file = next++) {
                ASSERT_TRUE(ordered.waitToStart(static_cast<std::uint64_t>(file)));
                for (int block = 0; block < blockCount(file); ++block) {
                    if (random() % 4 == 0) {
                        std::this_thread::yield();
                    }
                    ASSERT_EQ(
                        ordered.write(static_cast<std::uint64_t>(file), blockText(file, block)),
                        std::nullopt);
                }
                FileOutcome outcome;
                outcome.report = std::to_string(file);
                ordered.finish(static_cast<std::uint64_t>(file), std::move(outcome));
            }
            ordered.setCount(Files);
        });
    }
    Collector collector(ordered);
    // Runs on the test thread while the workers write, and the workers are joined only after it
    // returns.
    ordered.run(collector);
    for (auto& worker : workers) {
        worker.join();
    }
    std::string expected;
    for (int file = 0; file < Files; ++file) {
        for (int block = 0; block < blockCount(file); ++block) {
            expected += blockText(file, block);
        }
        expected += "<" + std::to_string(file) + ">";
    }
    EXPECT_EQ(collector.text, expected);
    EXPECT_LE(collector.mostHeld, Budget + Block);
}

TEST(OrderedOutput, CancelReleasesEveryWaitingSearcher) {
    OrderedOutput ordered(Budget, 2);
    // File 0 never finishes; file 1 fills the budget and waits; file 5 waits for its turn.
    const Failure why = FailureFromErrno(ENOSPC);
    std::thread filler([&] {
        std::optional<Failure> result;
        // Loops until write returns a failure, which here comes from the cancel.
        for (int block = 0; !result; ++block) {
            result = ordered.write(1, blockText(1, block));
        }
        EXPECT_EQ(result, why);
        EXPECT_EQ(result->systemCode, ENOSPC);
    });
    std::thread late([&] { EXPECT_FALSE(ordered.waitToStart(5)); });
    ordered.cancel(why);
    filler.join();
    late.join();
    Collector collector(ordered);
    ordered.run(collector); // returns at once
    // File 0 never finished, so file 1's held blocks are never handed on.
    EXPECT_EQ(collector.text, "");
}

} // namespace
} // namespace tamrack::cli
