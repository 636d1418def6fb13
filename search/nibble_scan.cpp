#include "nibble_scan.h"

#include "nibble_scan_kernels.h"

#include <algorithm>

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
    case ScanKernel::Auto: {
        // The processor does not change while the program runs: ask it once.
        static const ScanKernel widest = AvailableScanKernels().back();
        return kernelFor(widest);
    }
    default:
        return &scanRangeScalar;
    }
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
    const RangeKernel scanRange = kernelFor(kernel);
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
