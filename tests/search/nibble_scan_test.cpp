#include "scan_test_support.h"

#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

namespace tamrack {
namespace {

using testing::hexBytes;
using testing::RecordingSink;

std::string scanToText(const std::vector<std::uint8_t>& bytes, const std::u16string& typed,
                       BitChoice bits, ScanKernel kernel, std::uint64_t grant = 1) {
    const NibblePattern pattern = NormalizePattern(typed).values;
    RecordingSink sink(bytes, pattern.size());
    sink.grant = grant;
    ScanNibbles(bytes, pattern, bits, sink, kernel);
    return sink.joined();
}

struct ScanCase {
    const char* name;
    const char* bytes;
    std::u16string typed;
    BitChoice bits;
    const char* lines;
};

// Test names show the row's name rather than its bytes.
void PrintTo(const ScanCase& row, std::ostream* out) {
    *out << row.name;
}

class ScanTableTest : public ::testing::TestWithParam<std::tuple<ScanCase, ScanKernel>> {};

TEST_P(ScanTableTest, ListsEveryHitInOrder) {
    const auto& [c, kernel] = GetParam();
    const auto bytes = hexBytes(c.bytes);
    EXPECT_EQ(scanToText(bytes, c.typed, c.bits, kernel), c.lines);
    // Granting every position at once must change nothing that can be seen.
    EXPECT_EQ(scanToText(bytes, c.typed, c.bits, kernel, UINT64_MAX), c.lines);
}

constexpr const char* Eight = "00 13 24 35 46 13 24 35";

const ScanCase ScanCases[] = {
    {"low_345", Eight, u"345", BitChoice::Low, "1-  132435 | 5-  132435"},
    {"high_123", Eight, u"123", BitChoice::High, "1-  132435 | 5-  132435"},
    {"low_46_none", Eight, u"46", BitChoice::Low, ""},
    {"high_4", Eight, u"4", BitChoice::High, "4-  46"},
    {"exactly_pattern_length", "13 24", u"34", BitChoice::Low, "0-  1324"},
    {"one_byte_short", "13", u"34", BitChoice::Low, ""},
    {"overlap_11_in_111", "11 11 11", u"11", BitChoice::Low, "0-  1111 | 1-  1111"},
    {"five_a", "05 0A", u"5A", BitChoice::Low, "0-  050A"},
    {"low_5", "05 15 25", u"5", BitChoice::Low, "0-  05 | 1-  15 | 2-  25"},
    {"high_5", "05 15 25", u"5", BitChoice::High, ""},
    {"whole_5", "05 15 25", u"5", BitChoice::Whole, "0-  05"},
    {"whole_needs_high_zero", "F0 00 10 0F", u"0", BitChoice::Whole, "1-  00"},
    {"normalised_letters", "0A 0B 0C 0E 0F", u"sVxRg", BitChoice::Low, "0-  0A0B0C0E0F"},
};

INSTANTIATE_TEST_SUITE_P(Table, ScanTableTest,
                         ::testing::Combine(::testing::ValuesIn(ScanCases),
                                            ::testing::ValuesIn(AvailableScanKernels())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    ScanKernelName(std::get<1>(info.param));
                         });

TEST(ScanNibbles, HitAtOffset255HasOffsetTextFF) {
    std::vector<std::uint8_t> bytes(300, 0x11);
    bytes[255] = 0x07;
    for (const ScanKernel kernel : AvailableScanKernels()) {
        EXPECT_EQ(scanToText(bytes, u"7", BitChoice::Low, kernel), "FF-  07")
            << ScanKernelName(kernel);
    }
}

// Every kernel, with every way of granting positions, must print what the plain loop finds,
// and must not read a byte outside the span it was given: the bytes around the span would
// match too, so an over-read shows as an extra hit.
TEST(ScanNibbles, EveryKernelAgreesWithThePlainLoop) {
    std::mt19937_64 random(20261213);
    const auto kernels = AvailableScanKernels();
    for (int round = 0; round < 3000; ++round) {
        // Now and then a buffer of many blocks, with more hits than one report carries.
        const std::size_t length = round % 100 == 0 ? 3000 + random() % 2000 : random() % 300;
        const std::size_t patternLength = 1 + random() % 9;
        const auto bits = static_cast<BitChoice>(random() % 3);
        // Few distinct values, so hits and near misses are common.
        const unsigned alphabet = 1 + static_cast<unsigned>(random() % 4);
        // The span starts anywhere in a cache line: the kernels align their blocks to lines
        // and take the positions before the first one on their own.
        const std::size_t start = 64 + random() % 64;
        std::vector<std::uint8_t> storage(start + length + 64, 0);
        NibblePattern pattern(patternLength);
        for (auto& v : pattern) {
            v = static_cast<std::int32_t>(random() % alphabet);
        }
        for (auto& b : storage) {
            const auto nibble = static_cast<std::uint8_t>(random() % alphabet);
            const auto other =
                static_cast<std::uint8_t>(random() % (bits == BitChoice::Whole ? 2 : 16));
            b = bits == BitChoice::High ? static_cast<std::uint8_t>(nibble << 4 | other)
                                        : static_cast<std::uint8_t>(other << 4 | nibble);
        }
        // The bytes outside the span are drawn like those inside, from the same few values, so
        // a read past either end of it would soon find a hit the reference does not.
        const std::span<const std::uint8_t> bytes(storage.data() + start, length);
        const auto expected = testing::ReferenceHits(bytes, pattern, bits);
        std::vector<std::string> expectedLines;
        for (const auto offset : expected) {
            expectedLines.push_back(FormatMatchLine(offset, bytes.subspan(offset, patternLength)));
        }
        for (const ScanKernel kernel : kernels) {
            for (const std::uint64_t grant : {std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{3},
                                              std::uint64_t{63}, std::uint64_t{65}, UINT64_MAX}) {
                RecordingSink sink(bytes, patternLength);
                sink.grant = grant;
                ScanNibbles(bytes, pattern, bits, sink, kernel);
                ASSERT_EQ(sink.lines, expectedLines)
                    << "kernel " << ScanKernelName(kernel) << " grant " << grant << " length "
                    << length << " L " << patternLength << " bits " << static_cast<int>(bits);
                const std::uint64_t positions =
                    length >= patternLength ? length - patternLength + 1 : 0;
                ASSERT_EQ(sink.yields, positions);
            }
        }
    }
}

struct PickCase {
    const char* name;
    std::vector<KernelTiming> timings; // narrowest first
    ScanKernel expected;
};

void PrintTo(const PickCase& row, std::ostream* out) {
    *out << row.name;
}

class FastestKernelTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(FastestKernelTest, PicksTheFastestAndKeepsTheWidestWithinNoise) {
    EXPECT_EQ(FastestKernel(GetParam().timings), GetParam().expected);
}

constexpr double Within = 1 + KernelPickMargin / 2;
constexpr double Beyond = 1 + KernelPickMargin * 2;

INSTANTIATE_TEST_SUITE_P(
    Table, FastestKernelTest,
    ::testing::Values(
        PickCase{"narrower_clearly_faster",
                 {{ScanKernel::Sse2, 3.0}, {ScanKernel::Avx2, 1.0}, {ScanKernel::Avx512, Beyond}},
                 ScanKernel::Avx2},
        PickCase{"widest_within_noise_stays",
                 {{ScanKernel::Sse2, 3.0}, {ScanKernel::Avx2, 1.0}, {ScanKernel::Avx512, Within}},
                 ScanKernel::Avx512},
        PickCase{"widest_fastest",
                 {{ScanKernel::Sse2, 3.0}, {ScanKernel::Avx2, 2.0}, {ScanKernel::Avx512, 1.0}},
                 ScanKernel::Avx512},
        PickCase{"narrowest_fastest",
                 {{ScanKernel::Sse2, 1.0}, {ScanKernel::Avx2, Beyond}},
                 ScanKernel::Sse2},
        PickCase{"one_kernel", {{ScanKernel::Scalar, 1.0}}, ScanKernel::Scalar},
        PickCase{"no_timings", {}, ScanKernel::Scalar}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the timing found, the pick is a kernel this processor runs, the same every time
// within the process, for every length.
TEST(PickedScanKernel, IsAnAvailableKernelAndStaysTheSame) {
    const auto kernels = AvailableScanKernels();
    for (const std::size_t length : {1, 2, 3, 4, 5, 9, 300}) {
        const ScanKernel picked = PickedScanKernel(length);
        EXPECT_NE(std::find(kernels.begin(), kernels.end(), picked), kernels.end()) << length;
        EXPECT_EQ(PickedScanKernel(length), picked) << length;
    }
}

TEST(ScanNibbles, YieldsBeforeEveryStartPositionAndStopsAtOnce) {
    // 10 bytes of 0x01, pattern "1": every position is a hit.
    const std::vector<std::uint8_t> bytes(10, 0x01);
    const NibblePattern pattern = NormalizePattern(u"1").values;
    for (const ScanKernel kernel : AvailableScanKernels()) {
        for (const std::uint64_t stopAt : {0, 1, 4, 9}) {
            RecordingSink sink(bytes, 1);
            sink.grant = UINT64_MAX;
            sink.stopAt = stopAt;
            ScanNibbles(bytes, pattern, BitChoice::Low, sink, kernel);
            // The yield before position stopAt said stop: it was asked, and nothing at or after
            // that position was compared or reported.
            EXPECT_EQ(sink.lines.size(), stopAt) << ScanKernelName(kernel);
            EXPECT_EQ(sink.yields, stopAt + 1);
        }
    }
}

TEST(ScanNibbles, NoStartPositionsMeansNoCalls) {
    RecordingSink sink({}, 0);
    const std::vector<std::uint8_t> bytes = hexBytes("01 02");
    ScanNibbles(bytes, NibblePattern{}, BitChoice::Low, sink);
    ScanNibbles(bytes, NibblePattern{1, 2, 3}, BitChoice::Low, sink);
    ScanNibbles({}, NibblePattern{1}, BitChoice::Low, sink);
    EXPECT_EQ(sink.yields, 0u);
    EXPECT_TRUE(sink.lines.empty());
}

TEST(ScanNibbles, ValuesOutsideANibbleNeverMatchButStillYield) {
    const std::vector<std::uint8_t> bytes = hexBytes("10 10 10");
    for (const std::int32_t value : {-1, 16, 0x10}) {
        RecordingSink sink(bytes, 1);
        ScanNibbles(bytes, NibblePattern{value}, BitChoice::Whole, sink);
        EXPECT_TRUE(sink.lines.empty()) << value;
        EXPECT_EQ(sink.yields, 3u);
    }
}

TEST(ScanNibbles, AReportThatThrowsEndsTheScanWithTheHitsSoFar) {
    struct FullSink : ScanSink {
        std::uint64_t yield(std::uint64_t) override { return 1; }
        void report(std::span<const std::uint64_t> hits) override {
            if (seen + hits.size() > 3) {
                throw std::runtime_error("list full");
            }
            seen += hits.size();
        }
        std::size_t seen = 0;
    } sink;
    const std::vector<std::uint8_t> bytes(10, 0x00);
    EXPECT_THROW(ScanNibbles(bytes, NibblePattern{0}, BitChoice::Low, sink), std::runtime_error);
    EXPECT_EQ(sink.seen, 3u);
}

} // namespace
} // namespace tamrack
