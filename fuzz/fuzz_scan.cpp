// Drives NormalizePattern, every scan kernel and the match lines with random search texts, bytes,
// bit choices and sinks, and checks each against the plain loops written here.
//
// Input layout (bytes past the end of the input count as 0):
//   [0]  bit choice, modulo 3
//   [1]  how the sink grants positions, modulo 4: one per yield, small varying amounts (seeded
//        by the rest of the byte), exactly what is asked, or far more than asked
//   [2]  stop: 0 never; odd n: the yield answers 0 at its (n / 2 + 1)-th call; even n: the
//        report throws at its (n / 2)-th call, which no sink of ours does, but which the scan
//        must let pass with the hits already reported standing
//   [3]  search text length T in 16-bit code units
//   [4, 4 + 2T)  the code units, little-endian, cut short where the input ends
//   the rest: the bytes to scan

#include "fuzz_check.h"

#include "search/match_line.h"
#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"
#include "tests/support/scan_reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using namespace tamrack;

namespace {

// The digit character a typed character stands for, by the substitution table.
char16_t referenceDigit(char16_t c) {
    if (c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - (u'a' - u'A'));
    }
    if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) {
        return c;
    }
    constexpr std::u16string_view Letters = u"SQZVNHXWRG";
    constexpr std::u16string_view Becomes = u"AAABBBCEEF";
    const auto at = Letters.find(c);
    return at == std::u16string_view::npos ? u'0' : Becomes[at];
}

std::optional<int> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt; // lower case is never written
}

void checkNormalized(std::u16string_view typed, const NormalizedPattern& normalized) {
    FUZZ_CHECK(normalized.text.size() == typed.size());
    FUZZ_CHECK(normalized.values.size() == typed.size());
    for (std::size_t k = 0; k < typed.size(); ++k) {
        const char16_t digit = normalized.text[k];
        FUZZ_CHECK(digit == referenceDigit(typed[k]));
        FUZZ_CHECK(digit < 0x80);
        const auto value = hexDigitValue(static_cast<char>(digit));
        FUZZ_CHECK(value.has_value());
        FUZZ_CHECK(normalized.values[k] == *value);
    }
}

struct SinkPlan {
    int grantMode = 0;        // 0 one, 1 small, 2 what is wanted, 3 far more
    unsigned smallSeed = 0;   // varies the small amounts
    unsigned stopYield = 0;   // the yield call (from 1) that answers 0; 0 never
    unsigned throwReport = 0; // the report call (from 1) that throws; 0 never
};

struct ListFull {};

// Checks the sink's side of the contract as the scan calls it: what each yield is asked, that
// every hit of the positions granted so far is reported before the next yield, and that no hit
// comes from a position not yet granted or after the scan was told to stop.
class CheckingSink : public ScanSink {
public:
    CheckingSink(const std::vector<std::uint64_t>& expected, std::uint64_t positionCount,
                 SinkPlan plan)
        : m_expected(expected), m_positionCount(positionCount), m_plan(plan) {
        m_reported.reserve(expected.size());
    }

    std::uint64_t yield(std::uint64_t wanted) override {
        FUZZ_CHECK(!m_stopped && !m_threw);
        FUZZ_CHECK(wanted >= 1);
        FUZZ_CHECK(wanted == m_positionCount - m_granted);
        FUZZ_CHECK(m_reported.size() == expectedBelow(m_granted));
        ++m_yieldCalls;
        if (m_yieldCalls == m_plan.stopYield) {
            m_stopped = true;
            return 0;
        }
        const std::uint64_t answer = grant(wanted);
        m_granted += std::min(answer, wanted);
        return answer;
    }

    void report(std::span<const std::uint64_t> hitOffsets) override {
        FUZZ_CHECK(!m_stopped && !m_threw);
        for (const std::uint64_t offset : hitOffsets) {
            FUZZ_CHECK(offset < m_granted);
            FUZZ_CHECK(m_reported.empty() || offset > m_reported.back());
            m_reported.push_back(offset);
        }
        ++m_reportCalls;
        if (m_reportCalls == m_plan.throwReport) {
            m_threw = true;
            throw ListFull{};
        }
    }

    // Called once the scan has returned or thrown.
    void checkEnd(bool caughtThrow) const {
        FUZZ_CHECK(caughtThrow == m_threw);
        FUZZ_CHECK(m_reported.size() <= m_expected.size());
        FUZZ_CHECK(std::equal(m_reported.begin(), m_reported.end(), m_expected.begin()));
        if (m_positionCount == 0) {
            FUZZ_CHECK(m_yieldCalls == 0 && m_reportCalls == 0);
        }
        if (!m_threw) {
            FUZZ_CHECK(m_reported.size() == expectedBelow(m_granted));
            FUZZ_CHECK(m_stopped || m_granted == m_positionCount);
        }
    }

private:
    std::uint64_t grant(std::uint64_t wanted) const {
        switch (m_plan.grantMode) {
        case 0:
            return 1;
        case 1:
            // 1..64 and back, so grants end inside the kernels' 64-position blocks and across
            // them.
            return 1 + (m_plan.smallSeed + 37u * m_yieldCalls) % 64u;
        case 2:
            return wanted;
        default:
            return std::numeric_limits<std::uint64_t>::max();
        }
    }

    std::size_t expectedBelow(std::uint64_t position) const {
        return static_cast<std::size_t>(
            std::lower_bound(m_expected.begin(), m_expected.end(), position) - m_expected.begin());
    }

    const std::vector<std::uint64_t>& m_expected;
    std::uint64_t m_positionCount;
    SinkPlan m_plan;
    std::uint64_t m_granted = 0;
    unsigned m_yieldCalls = 0;
    unsigned m_reportCalls = 0;
    bool m_stopped = false;
    bool m_threw = false;
    std::vector<std::uint64_t> m_reported;
};

std::size_t hexDigitCount(std::uint64_t value) {
    std::size_t digits = 1;
    while (value >= 16) {
        value /= 16;
        ++digits;
    }
    return digits;
}

// The line has the promised length and reads back into the offset and the run's bytes.
void checkMatchLine(std::uint64_t offset, std::span<const std::uint8_t> run) {
    const std::string line = FormatMatchLine(offset, run);
    const std::size_t offsetDigits = hexDigitCount(offset);
    FUZZ_CHECK(line.size() == offsetDigits + 3 + 2 * run.size());
    FUZZ_CHECK(MatchLineLength(offset, run.size()) == line.size());

    std::uint64_t readOffset = 0;
    for (std::size_t i = 0; i < offsetDigits; ++i) {
        const auto digit = hexDigitValue(line[i]);
        FUZZ_CHECK(digit.has_value());
        readOffset = readOffset * 16 + static_cast<std::uint64_t>(*digit);
    }
    FUZZ_CHECK(readOffset == offset);
    FUZZ_CHECK(offsetDigits == 1 || line[0] != '0'); // no leading zeros
    FUZZ_CHECK(line.compare(offsetDigits, 3, "-  ") == 0);
    for (std::size_t k = 0; k < run.size(); ++k) {
        const auto high = hexDigitValue(line[offsetDigits + 3 + 2 * k]);
        const auto low = hexDigitValue(line[offsetDigits + 4 + 2 * k]);
        FUZZ_CHECK(high.has_value() && low.has_value());
        FUZZ_CHECK(*high * 16 + *low == run[k]);
    }

    // The fast form into a buffer of exactly the line's length: a write past it is caught by
    // AddressSanitizer.
    const auto exact = std::make_unique<char[]>(line.size());
    FUZZ_CHECK(WriteMatchLine(exact.get(), offset, run) == exact.get() + line.size());
    FUZZ_CHECK(std::string_view(exact.get(), line.size()) == line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto at = [&](std::size_t i) -> unsigned { return i < size ? data[i] : 0u; };
    const auto bits = static_cast<BitChoice>(at(0) % 3);
    SinkPlan plan;
    plan.grantMode = static_cast<int>(at(1) % 4);
    plan.smallSeed = at(1) / 4;
    if (at(2) % 2 == 1) {
        plan.stopYield = at(2) / 2 + 1;
    } else {
        plan.throwReport = at(2) / 2;
    }
    const std::size_t textLength = at(3);

    std::size_t pos = std::min<std::size_t>(4, size);
    std::u16string typed;
    while (typed.size() < textLength && pos + 2 <= size) {
        typed.push_back(static_cast<char16_t>(data[pos] | data[pos + 1] << 8));
        pos += 2;
    }
    // A copy of exactly the scanned bytes, so a kernel reading past them is caught.
    const std::vector<std::uint8_t> bytes(data + pos, data + size);

    const NormalizedPattern normalized = NormalizePattern(typed);
    checkNormalized(typed, normalized);
    const NibblePattern& pattern = normalized.values;

    const std::vector<std::uint64_t> expected = testing::ReferenceHits(bytes, pattern, bits);
    const std::uint64_t positionCount =
        pattern.empty() || bytes.size() < pattern.size() ? 0 : bytes.size() - pattern.size() + 1;

    std::vector<ScanKernel> kernels = AvailableScanKernels();
    FUZZ_CHECK(!kernels.empty() && kernels.front() == ScanKernel::Scalar);
    kernels.push_back(ScanKernel::Auto);
    for (const ScanKernel kernel : kernels) {
        CheckingSink sink(expected, positionCount, plan);
        bool caughtThrow = false;
        try {
            ScanNibbles(bytes, pattern, bits, sink, kernel);
        } catch (const ListFull&) {
            caughtThrow = true;
        }
        sink.checkEnd(caughtThrow);
    }

    const std::span<const std::uint8_t> all(bytes);
    // The first and last hits are enough: a line depends on nothing but its offset and run, and
    // checking thousands of them would cost most of each run.
    constexpr std::size_t LinesChecked = 32;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i < LinesChecked || expected.size() - i <= LinesChecked) {
            const auto offset = static_cast<std::size_t>(expected[i]);
            checkMatchLine(offset, all.subspan(offset, pattern.size()));
        }
    }
    // The bulk form over the same hits, with a prefix and a window offset taken from the
    // input, into exactly the room it asks for: the same text as the lines one at a time.
    if (!expected.empty() && !pattern.empty()) {
        const std::size_t count = std::min<std::size_t>(expected.size(), 2 * LinesChecked);
        const std::span<const std::uint64_t> hits(expected.data() + expected.size() - count, count);
        const std::string prefix(at(3) % 24, ':');
        std::uint64_t windowOffset = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(8, bytes.size()); ++i) {
            windowOffset = windowOffset << 8 | bytes[bytes.size() - 1 - i];
        }
        windowOffset = std::min(windowOffset, std::numeric_limits<std::uint64_t>::max() -
                                                  static_cast<std::uint64_t>(bytes.size()));
        std::string lines;
        for (const std::uint64_t hit : hits) {
            lines += prefix +
                     FormatMatchLine(windowOffset + hit,
                                     all.subspan(static_cast<std::size_t>(hit), pattern.size())) +
                     "\n";
        }
        const std::size_t room = MatchLinesRoom(count, prefix.size(), pattern.size());
        const auto exact = std::make_unique<char[]>(room);
        const char* end =
            WriteMatchLines(exact.get(), prefix, windowOffset, all, hits, pattern.size());
        FUZZ_CHECK(end <= exact.get() + room);
        FUZZ_CHECK(std::string_view(exact.get(), static_cast<std::size_t>(end - exact.get())) ==
                   lines);
    }
    // Offsets far past any buffer here, up to the full 64 bits, from the first bytes scanned.
    std::uint64_t wideOffset = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(8, bytes.size()); ++i) {
        wideOffset |= std::uint64_t{bytes[i]} << (8 * i);
    }
    checkMatchLine(wideOffset, all.first(std::min<std::size_t>(bytes.size(), 32)));
    return 0;
}
