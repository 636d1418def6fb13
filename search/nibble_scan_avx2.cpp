// The AVX2 kernel: 32 start positions per vector. Compiled for AVX2 (with BMI1 and POPCNT, which
// every AVX2 processor has) however the rest of the program is built; AvailableScanKernels()
// offers it only where the processor has them.

#include "nibble_scan_kernels.h"

#if TAMRACK_SCAN_X86

#include <bit>
#include <immintrin.h>

// Everything defined from here on is built for AVX2; the headers above are not.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif

#include "nibble_scan_vector.h"

namespace tamrack {

namespace {

struct Avx2Ops : BitInstructions {
    using Vector = __m256i;
    static constexpr std::size_t Width = 32;

    static Vector splat(std::uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    static Vector load(const std::uint8_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vector bitXor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector bitOr(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static std::uint64_t zeroBytes(Vector v) {
        return static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
};

} // namespace

void scanRangeAvx2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits) {
    scanRangeWith<Avx2Ops>(data, begin, end, pattern, hits);
}

} // namespace tamrack

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
