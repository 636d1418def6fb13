// The engine's speed, side by side with memchr over the same bytes in the same run:
//   memchr                       one pass for a byte that is not in the buffer (the reference)
//   scan/<kernel>/<bits>/L<n>    ScanNibbles over 1 GiB of pseudo-random bytes, hits counted
//   scan/<kernel>/low/L2/grant1  the same with a yield before every single position (64 MiB)
//   piece/<kernel>/L<n>          one 128 KiB piece scanned again and again, low bits: the bytes
//                                stay in the processor's cache, as a piece just read does, and as
//                                the run-time pick of a kernel measures them
//   lines                        64 MiB of zero bytes, pattern "00": every position a hit, every
//                                hit written as a match line into a large output buffer
// bench/run_engine_bench.sh runs it several times and prints the ratios to memchr.

#include "search/match_line.h"
#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"

#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace tamrack {
namespace {

constexpr std::size_t RandomBytes = std::size_t{1} << 30;
constexpr std::size_t LinesBytes = std::size_t{64} << 20;
constexpr std::size_t GrantOneBytes = std::size_t{64} << 20;
constexpr std::size_t PieceBytes = std::size_t{128} << 10;
constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::uint64_t WindowGrant = 262144; // what the window grants per yield
constexpr std::uint8_t AbsentByte = 0xFF;
constexpr std::uint64_t Seed = 0x5EED'7A3C'9E15'0042;

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<std::uint8_t[], FreeDeleter>;

// Touching fresh 4 KiB pages costs more than reading them here; huge pages keep the set-up
// short. The bytes are written at once, so no page is first touched while timing.
Block allocateTouched(std::size_t size, std::uint8_t fill) {
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(HugePage, size));
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    madvise(p, size, MADV_HUGEPAGE);
    std::memset(p, fill, size);
    return Block(p);
}

// 1 GiB from a fixed seed. The byte 0xFF is left out (written as 0x00) so that memchr has a
// byte to look for that it never finds and so passes over the whole buffer.
std::span<const std::uint8_t> randomBytes() {
    static const Block block = [] {
        Block b = allocateTouched(RandomBytes, 0);
        std::uint64_t state = Seed;
        for (std::size_t i = 0; i < RandomBytes; i += 8) {
            // splitmix64
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            std::memcpy(b.get() + i, &z, 8);
        }
        std::replace(b.get(), b.get() + RandomBytes, AbsentByte, std::uint8_t{0});
        return b;
    }();
    return {block.get(), RandomBytes};
}

std::span<const std::uint8_t> zeroBytes() {
    static const Block block = allocateTouched(LinesBytes, 0);
    return {block.get(), LinesBytes};
}

// Grants like the window's yield and only counts what it is told.
class CountingSink final : public ScanSink {
public:
    explicit CountingSink(std::uint64_t grant) : m_grant(grant) {}

    std::uint64_t yield(std::uint64_t wanted) override {
        ++yields;
        return std::min(wanted, m_grant);
    }
    void report(std::span<const std::uint64_t> hitOffsets) override { hits += hitOffsets.size(); }

    std::uint64_t yields = 0;
    std::uint64_t hits = 0;

private:
    std::uint64_t m_grant;
};

// Writes every hit's match line, in bulk as the command-line printer does, into one large buffer
// and starts over at its front when it is nearly full, as a printer that hands full buffers on
// would.
class LineSink final : public ScanSink {
public:
    LineSink(std::span<const std::uint8_t> bytes, std::size_t patternLength)
        : m_bytes(bytes), m_patternLength(patternLength), m_out(OutSize) {}

    std::uint64_t yield(std::uint64_t wanted) override { return std::min(wanted, WindowGrant); }

    void report(std::span<const std::uint64_t> hitOffsets) override {
        const std::size_t room = MatchLinesRoom(hitOffsets.size(), 0, m_patternLength);
        if (OutSize - m_used < room) {
            benchmark::DoNotOptimize(m_out.data());
            written += m_used;
            m_used = 0;
        }
        char* end =
            WriteMatchLines(m_out.data() + m_used, {}, 0, m_bytes, hitOffsets, m_patternLength);
        m_used = static_cast<std::size_t>(end - m_out.data());
        lines += hitOffsets.size();
    }

    std::uint64_t lines = 0;
    std::uint64_t written = 0;

private:
    static constexpr std::size_t OutSize = std::size_t{16} << 20;
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_patternLength;
    std::vector<char> m_out;
    std::size_t m_used = 0;
};

void benchMemchr(benchmark::State& state) {
    const auto bytes = randomBytes();
    for (auto _ : state) {
        const void* found = std::memchr(bytes.data(), AbsentByte, bytes.size());
        benchmark::DoNotOptimize(found);
        if (found != nullptr) {
            state.SkipWithError("the absent byte is in the buffer");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void benchScan(benchmark::State& state, ScanKernel kernel, BitChoice bits,
               const std::u16string& typed, std::uint64_t grant, std::size_t size) {
    const auto bytes = randomBytes().first(size);
    const NibblePattern pattern = NormalizePattern(typed).values;
    std::uint64_t hits = 0;
    std::uint64_t yields = 0;
    for (auto _ : state) {
        CountingSink sink(grant);
        ScanNibbles(bytes, pattern, bits, sink, kernel);
        hits = sink.hits;
        yields = sink.yields;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["yields"] = static_cast<double>(yields);
}

void benchLines(benchmark::State& state) {
    const auto bytes = zeroBytes();
    const NibblePattern pattern = NormalizePattern(u"00").values;
    std::uint64_t lines = 0;
    for (auto _ : state) {
        LineSink sink(bytes, pattern.size());
        ScanNibbles(bytes, pattern, BitChoice::Low, sink);
        lines += sink.lines;
        benchmark::DoNotOptimize(sink.written);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(lines));
    state.counters["lines"] = static_cast<double>(lines) /
                              static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
}

struct PatternCase {
    const char* label;
    std::u16string typed;
};

void registerAll() {
    benchmark::RegisterBenchmark("memchr", benchMemchr)->Unit(benchmark::kMillisecond);
    const PatternCase patterns[] = {
        {"L1", u"7"}, {"L2", u"7A"}, {"L4", u"7A3C"}, {"L8", u"7A3C9E15"}};
    for (const ScanKernel kernel : AvailableScanKernels()) {
        for (const BitChoice bits : {BitChoice::Low, BitChoice::High}) {
            for (const auto& p : patterns) {
                const std::string name = std::string("scan/") + ScanKernelName(kernel) + "/" +
                                         (bits == BitChoice::Low ? "low" : "high") + "/" + p.label;
                benchmark::RegisterBenchmark(name.c_str(), benchScan, kernel, bits, p.typed,
                                             WindowGrant, RandomBytes)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    for (const ScanKernel kernel : AvailableScanKernels()) {
        for (const auto& p : patterns) {
            const std::string name = std::string("piece/") + ScanKernelName(kernel) + "/" + p.label;
            benchmark::RegisterBenchmark(name.c_str(), benchScan, kernel, BitChoice::Low, p.typed,
                                         UINT64_MAX, PieceBytes)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    const ScanKernel widest = AvailableScanKernels().back();
    const std::string grantOne = std::string("scan/") + ScanKernelName(widest) + "/low/L2/grant1";
    benchmark::RegisterBenchmark(grantOne.c_str(), benchScan, widest, BitChoice::Low,
                                 std::u16string(u"7A"), std::uint64_t{1}, GrantOneBytes)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("lines", benchLines)->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace tamrack

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tamrack::registerAll();
    // The kernel a scan with ScanKernel::Auto runs here for each length, picked before any
    // benchmark runs (as a program picks it before its first scan).
    for (const std::size_t length : {1, 2, 4, 8}) {
        benchmark::AddCustomContext("picked_L" + std::to_string(length),
                                    tamrack::ScanKernelName(tamrack::PickedScanKernel(length)));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
