#include "nibble_scan.h"

#include "nibble_scan_kernels.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>

namespace tamrack {

namespace {

// Turns the bit choice into one masked compare per element: (byte & mask) == value. The high
// four bits of b equal p exactly when (b & 0xF0) == p << 4, so no shift is needed per byte.
bool compilePattern(const NibblePattern& pattern, BitChoice bits, CompiledPattern& out) {
    out.length = pattern.size();
    out.prefixLength = std::min<std::size_t>(pattern.size(), MaxPrefixLength);
    switch (bits) {
    case BitChoice::Low:
        out.mask = 0x0F;
        break;
    case BitChoice::High:
        out.mask = 0xF0;
        break;
    case BitChoice::Whole:
    default:
        // Any state other than unchecked and checked compares the whole byte.
        out.mask = 0xFF;
        break;
    }
    const int shift = bits == BitChoice::High ? 4 : 0;
    out.value.resize(pattern.size());
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const std::int32_t v = pattern[k];
        if (v < 0 || v > 15) {
            return false; // no byte's selected value can equal it
        }
        out.value[k] = static_cast<std::uint8_t>(v << shift);
    }
    return true;
}

using RangeKernel = void (*)(const std::uint8_t*, std::uint64_t, std::uint64_t,
                             const CompiledPattern&, HitBuffer&);

RangeKernel kernelFor(ScanKernel kernel) {
    switch (kernel) {
#if TAMRACK_SCAN_X86
    case ScanKernel::Avx512:
        return &scanRangeAvx512;
    case ScanKernel::Avx2:
        return &scanRangeAvx2;
    case ScanKernel::Sse2:
        return &scanRangeSse2;
#endif
    default:
        return &scanRangeScalar;
    }
}

// Counts the hits of a timing run, so the scan cannot be left out, and grants every position.
class TimingSink final : public ScanSink {
public:
    std::uint64_t yield(std::uint64_t wanted) override { return wanted; }
    void report(std::span<const std::uint64_t> hitOffsets) override { hits += hitOffsets.size(); }
    std::uint64_t hits = 0;
};

// Length classes: 1, 2 and 3 test that many elements per position, with their own ways of
// writing hits; from 4 on the kernels test four and check the rest per candidate alike.
constexpr std::size_t LengthClasses = MaxPrefixLength;

std::size_t lengthClass(std::size_t patternLength) {
    return std::clamp<std::size_t>(patternLength, 1, LengthClasses) - 1;
}

// Times every available kernel over one piece, round after round so that a busy moment of the
// machine falls on all of them, and keeps each one's best round (a round that was interrupted
// is slower, never faster).
ScanKernel measureFastest(std::size_t lengthClassIndex) {
    std::vector<ScanKernel> kernels = AvailableScanKernels();
    if (kernels.size() > 1) {
        // The plain loop is there for processors without vectors; it never wins beside one.
        kernels.erase(kernels.begin());
    }
    if (kernels.size() == 1) {
        return kernels.front();
    }
    // 128 KiB: past the first-level cache of every processor, inside the second level, as a
    // piece is when the scan follows its read. The bytes are random, as the common case is
    // (a candidate is rare); the pattern is the benchmark's.
    constexpr std::size_t PieceBytes = std::size_t{128} << 10;
    constexpr int Rounds = 9;
    std::vector<std::uint8_t> piece(PieceBytes);
    std::uint64_t state = 0x5EED'7A3C'9E15'0042;
    for (std::uint8_t& byte : piece) {
        // splitmix64's step; any well-mixed bytes do.
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        byte = static_cast<std::uint8_t>(z ^ (z >> 31));
    }
    NibblePattern pattern{7, 10, 3, 12};
    pattern.resize(lengthClassIndex + 1);
    std::vector<KernelTiming> timings;
    for (const ScanKernel kernel : kernels) {
        timings.push_back({kernel, std::numeric_limits<double>::infinity()});
    }
    for (int round = 0; round < Rounds; ++round) {
        for (KernelTiming& timing : timings) {
            TimingSink sink;
            const auto start = std::chrono::steady_clock::now();
            ScanNibbles(piece, pattern, BitChoice::Low, sink, timing.kernel);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            timing.seconds = std::min(timing.seconds, took.count());
        }
    }
    return FastestKernel(timings);
}

} // namespace

std::vector<ScanKernel> AvailableScanKernels() {
    std::vector<ScanKernel> kernels{ScanKernel::Scalar};
#if TAMRACK_SCAN_X86
    kernels.push_back(ScanKernel::Sse2); // every x86-64 processor has SSE2
    __builtin_cpu_init();
    // The AVX2 kernel also counts and finds bits with POPCNT and TZCNT (BMI1), which every
    // processor with AVX2 has; asking for them too costs nothing.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("popcnt")) {
        kernels.push_back(ScanKernel::Avx2);
        // Byte compares into mask registers need BW, and the byte compress that writes hits
        // needs VBMI2 (see nibble_scan_avx512.cpp); F and VL are the kernel's build target
        // too, though no processor with BW and VBMI2 lacks them.
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi2")) {
            kernels.push_back(ScanKernel::Avx512);
        }
    }
#endif
    return kernels;
}

ScanKernel PickedScanKernel(std::size_t patternLength) {
    // The processor does not change while the program runs: each class is measured once.
    static std::once_flag measured[LengthClasses];
    static ScanKernel picked[LengthClasses];
    const std::size_t index = lengthClass(patternLength);
    std::call_once(measured[index], [index] { picked[index] = measureFastest(index); });
    return picked[index];
}

ScanKernel FastestKernel(std::span<const KernelTiming> timings) {
    if (timings.empty()) {
        return ScanKernel::Scalar;
    }
    double fastest = timings.front().seconds;
    for (const KernelTiming& timing : timings) {
        fastest = std::min(fastest, timing.seconds);
    }
    // The widest within the margin: the last such in the list.
    ScanKernel pick = timings.front().kernel;
    for (const KernelTiming& timing : timings) {
        if (timing.seconds <= fastest * (1 + KernelPickMargin)) {
            pick = timing.kernel;
        }
    }
    return pick;
}

const char* ScanKernelName(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::Auto:
        return "auto";
    case ScanKernel::Scalar:
        return "scalar";
    case ScanKernel::Sse2:
        return "sse2";
    case ScanKernel::Avx2:
        return "avx2";
    case ScanKernel::Avx512:
        return "avx512";
    }
    return "?";
}

void ScanNibbles(std::span<const std::uint8_t> bytes, const NibblePattern& pattern, BitChoice bits,
                 ScanSink& sink, ScanKernel kernel) {
    if (pattern.empty() || bytes.size() < pattern.size()) {
        return;
    }
    CompiledPattern compiled;
    const bool canMatch = compilePattern(pattern, bits, compiled);
    const RangeKernel scanRange =
        kernelFor(kernel == ScanKernel::Auto ? PickedScanKernel(pattern.size()) : kernel);
    const std::uint64_t positionCount = bytes.size() - pattern.size() + 1;
    HitBuffer hits(sink);

    std::uint64_t next = 0;
    while (next < positionCount) {
        const std::uint64_t granted =
            std::min(sink.yield(positionCount - next), positionCount - next);
        if (granted == 0) {
            return;
        }
        if (canMatch && granted < BlockPositions) {
            // Too few for a block: a sink that grants one position at a time should pay for
            // its yields, not for setting up a vector kernel each time.
            hits.flush(
                scanPositions(bytes.data(), next, next + granted, compiled, hits, hits.begin()));
        } else if (canMatch) {
            scanRange(bytes.data(), next, next + granted, compiled, hits);
        }
        next += granted;
    }
}

} // namespace tamrack
