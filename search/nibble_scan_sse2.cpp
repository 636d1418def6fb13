// The SSE2 kernel: 16 start positions per vector, for x86-64 processors without AVX2. SSE2 is
// part of every x86-64 processor; nothing newer is assumed, not even POPCNT.

#include "nibble_scan_kernels.h"

#if TAMRACK_SCAN_X86

#include <bit>
#include <emmintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#include "nibble_scan_vector.h"

namespace tamrack {

namespace {

struct Sse2Ops {
    using Vector = __m128i;
    static constexpr std::size_t Width = 16;

    static Vector splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    static Vector load(const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vector bitXor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector bitOr(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static std::uint64_t zeroBytes(Vector v) {
        return static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }
    // Without POPCNT the compiler calls a library routine; counting in the register is faster.
    static constexpr bool HasPopcount = false;
    static std::uint64_t popcount(std::uint64_t bits) {
        bits -= (bits >> 1) & 0x5555555555555555ULL;
        bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
        return (bits * 0x0101010101010101ULL) >> 56;
    }
    // The top bit set by hand spares the test for 0 that a bare BSF needs; it changes nothing
    // for any other value.
    static std::uint64_t lowestBit(std::uint64_t bits) {
        return static_cast<std::uint64_t>(__builtin_ctzll(bits | (std::uint64_t{1} << 63)));
    }
};

} // namespace

void scanRangeSse2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits) {
    scanRangeWith<Sse2Ops>(data, begin, end, pattern, hits);
}

} // namespace tamrack

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
