// The AVX-512 kernel: 64 start positions per vector, compared straight into a mask register.
// Compiled for AVX-512 F, BW, VL and VBMI2 (with BMI1 and POPCNT) however the rest of the
// program is built; AvailableScanKernels() offers it only where the processor has them all.
//
// VBMI2 is asked for because of VPCOMPRESSB: where every sixteenth position is a hit, writing
// the offsets is the whole cost, and compressing the block's 64 byte indices at once is what
// brings that near memory speed. The dword and qword compresses of AVX-512 F alone measured no
// faster than the AVX2 kernel there (about 0.3 x memchr against 0.97 x), so a processor with
// AVX-512 but without VBMI2 keeps the AVX2 kernel.

#include "nibble_scan_kernels.h"

#if TAMRACK_SCAN_X86

#include <bit>
#include <immintrin.h>

// Everything defined from here on is built for AVX-512; the headers above are not.
#if defined(__clang__)
#pragma clang attribute push(                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,popcnt"))),                   \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vl,avx512vbmi2,bmi,popcnt")
// GCC 12's intrinsics pass an undefined vector as the unused merge source of unmasked
// operations (as in _mm512_castsi512_si256), and then warn about it where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "nibble_scan_vector.h"

namespace tamrack {

namespace {

struct Avx512Ops : BitInstructions {
    using Vector = __m512i;
    static constexpr std::size_t Width = 64;

    static Vector splat(std::uint8_t b) { return _mm512_set1_epi8(static_cast<char>(b)); }
    static Vector load(const std::uint8_t* p) { return _mm512_loadu_si512(p); }
    static Vector loadAligned(const std::uint8_t* p) { return _mm512_load_si512(p); }
    // The low 16 bytes of `next` above the top 48 of `cur`, so that one in-lane byte shift
    // per element (shiftIn) reaches across the 16-byte lanes.
    static Vector lanesAhead(Vector cur, Vector next) { return _mm512_alignr_epi32(next, cur, 4); }
    template <int Bytes> static Vector shiftIn(Vector cur, Vector ahead) {
        static_assert(Bytes > 0 && Bytes < 16);
        return _mm512_alignr_epi8(ahead, cur, Bytes);
    }
    static Vector bitXor(Vector a, Vector b) { return _mm512_xor_si512(a, b); }
    static Vector bitOr(Vector a, Vector b) { return _mm512_or_si512(a, b); }
    static Vector bitAnd(Vector a, Vector b) { return _mm512_and_si512(a, b); }
    static std::uint64_t zeroBytes(Vector v) { return _mm512_testn_epi8_mask(v, v); }

    // Writes base + i for every set bit i of `bits`, in ascending order: the block's byte
    // indices are compressed into the low bytes of one register and widened eight at a time.
    // Writes whole groups of eight, so at most BlockPositions entries past `out`; returns the
    // end of the real ones. A second group is needed only for more than eight hits in 64
    // positions, one block in fifty on random bytes.
    [[gnu::always_inline]] static std::uint64_t*
    writeEveryHit(std::uint64_t* out, std::uint64_t base, std::uint64_t bits) {
        const __m512i byteIndex = _mm512_set_epi8(
            63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42,
            41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20,
            19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
        const __m512i baseVector = _mm512_set1_epi64(static_cast<long long>(base));
        const __m512i packed = _mm512_maskz_compress_epi8(bits, byteIndex);
        const auto count = static_cast<std::uint64_t>(std::popcount(bits));
        _mm512_storeu_si512(out, _mm512_add_epi64(baseVector, _mm512_cvtepu8_epi64(
                                                                  _mm512_castsi512_si128(packed))));
        for (std::uint64_t group = 1; group * 8 < count; ++group) {
            // Brings bytes 8 * group .. 8 * group + 7 down to the bottom.
            const __m512i moved =
                _mm512_permutexvar_epi64(_mm512_set1_epi64(static_cast<long long>(group)), packed);
            _mm512_storeu_si512(
                out + 8 * group,
                _mm512_add_epi64(baseVector, _mm512_cvtepu8_epi64(_mm512_castsi512_si128(moved))));
        }
        return out + count;
    }
};

} // namespace

void scanRangeAvx512(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits) {
    scanRangeWith<Avx512Ops>(data, begin, end, pattern, hits);
}

} // namespace tamrack

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif
