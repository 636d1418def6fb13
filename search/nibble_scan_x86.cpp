// The vector kernels. They are compiled for their instruction sets through target attributes,
// so one binary runs on any x86-64 processor and picks the widest kernel at run time.

#include "nibble_scan_kernels.h"

#if TAMRACK_SCAN_X86

#include <immintrin.h>

namespace tamrack {

namespace {

// Positions are handled 64 at a time, so one 64-bit mask holds the candidates of a block.
constexpr std::uint64_t BlockPositions = 64;

// Runs the vector mask 64 positions at a time and hands any tail shorter than a block to
// scanRangeScalar. The candidates function tests only the prefix bytes, so each set bit is a
// candidate that may still need the rest of the pattern checked.
template <typename MaskFn>
inline void scanBlocks(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                       const CompiledPattern& pattern, HitBuffer& hits, MaskFn candidates) {
    // Every start position in [begin, end) has its whole run inside the buffer, so a block of
    // 64 positions reads at most 64 + prefixLength - 1 bytes from its start: all inside.
    std::uint64_t s = begin;
    // When the prefix is the whole pattern, a candidate bit is already a full match, so
    // restMatches is skipped.
    const bool needsRest = pattern.length > pattern.prefixLength;
    for (; s + BlockPositions <= end; s += BlockPositions) {
        std::uint64_t mask = candidates(data + s);
        while (mask != 0) {
            // ctz takes the lowest set bit, so hits are pushed in rising position order, and mask
            // &= mask - 1 clears that bit. Example: mask 0b1010 gives bit 1, leaves 0b1000, then
            // gives bit 3.
            const auto bit = static_cast<std::uint64_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            const std::uint64_t position = s + bit;
            if (!needsRest || pattern.restMatches(data + position, pattern.prefixLength)) {
                hits.push(position);
            }
        }
    }
    // Example: begin 0 and end 150 give blocks at 0 and 64, covering positions 0 to 127, and
    // positions 128 to 149 go to the scalar scan.
    if (s < end) {
        scanRangeScalar(data, s, end, pattern, hits);
    }
}

template <std::size_t K>
__attribute__((target("sse2"))) void scanSse2(const std::uint8_t* data, std::uint64_t begin,
                                             std::uint64_t end, const CompiledPattern& pattern,
                                             HitBuffer& hits) {
    // The pattern's mask and value byte for each prefix offset are broadcast to every lane once
    // per call, not once per block.
    __m128i masks[K];
    __m128i values[K];
    for (std::size_t k = 0; k < K; ++k) {
        masks[k] = _mm_set1_epi8(static_cast<char>(pattern.mask[k]));
        values[k] = _mm_set1_epi8(static_cast<char>(pattern.value[k]));
    }
    scanBlocks(data, begin, end, pattern, hits,
               [&](const std::uint8_t* p) __attribute__((target("sse2"))) {
                   std::uint64_t result = 0;
                   // Four 16-byte parts cover the block's 64 positions, and lane j of part p
                   // stands for position p*16 + j.
                   for (std::size_t part = 0; part < 4; ++part) {
                       __m128i acc = _mm_set1_epi8(-1);
                       for (std::size_t k = 0; k < K; ++k) {
                           // Loading at offset k lines byte k of the pattern up with each lane's
                           // position + k. ANDing the compares across all k leaves 0xFF only in
                           // lanes whose whole prefix matches.
                           const __m128i x = _mm_loadu_si128(
                               reinterpret_cast<const __m128i*>(p + part * 16 + k));
                           acc = _mm_and_si128(
                               acc, _mm_cmpeq_epi8(_mm_and_si128(x, masks[k]), values[k]));
                       }
                       // movemask gives 16 bits. Casting through uint32 keeps them from
                       // sign-extending before the shift to bits part*16.
                       result |= static_cast<std::uint64_t>(
                                     static_cast<std::uint32_t>(_mm_movemask_epi8(acc)))
                                 << (part * 16);
                   }
                   return result;
               });
}

template <std::size_t K>
__attribute__((target("avx2"))) void scanAvx2(const std::uint8_t* data, std::uint64_t begin,
                                             std::uint64_t end, const CompiledPattern& pattern,
                                             HitBuffer& hits) {
    __m256i masks[K];
    __m256i values[K];
    for (std::size_t k = 0; k < K; ++k) {
        masks[k] = _mm256_set1_epi8(static_cast<char>(pattern.mask[k]));
        values[k] = _mm256_set1_epi8(static_cast<char>(pattern.value[k]));
    }
    scanBlocks(data, begin, end, pattern, hits,
               [&](const std::uint8_t* p) __attribute__((target("avx2"))) {
                   // Two 32-byte accumulators cover positions 0 to 31 and 32 to 63 of the block.
                   __m256i acc0 = _mm256_set1_epi8(-1);
                   __m256i acc1 = _mm256_set1_epi8(-1);
                   for (std::size_t k = 0; k < K; ++k) {
                       const __m256i x0 =
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
                       const __m256i x1 =
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + k));
                       acc0 = _mm256_and_si256(
                           acc0, _mm256_cmpeq_epi8(_mm256_and_si256(x0, masks[k]), values[k]));
                       acc1 = _mm256_and_si256(
                           acc1, _mm256_cmpeq_epi8(_mm256_and_si256(x1, masks[k]), values[k]));
                   }
                   // The uint32 casts keep bit 31 of the low mask from sign-extending over the
                   // high half when the two masks are joined.
                   const auto low = static_cast<std::uint32_t>(_mm256_movemask_epi8(acc0));
                   const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(acc1));
                   return static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
               });
}

} // namespace

void scanRangeSse2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits) {
    // K fixes the length of the unrolled compare loop at compile time. Every prefix length other
    // than 1, 2 or 3 takes the four-byte kernel.
    switch (pattern.prefixLength) {
    case 1:
        return scanSse2<1>(data, begin, end, pattern, hits);
    case 2:
        return scanSse2<2>(data, begin, end, pattern, hits);
    case 3:
        return scanSse2<3>(data, begin, end, pattern, hits);
    default:
        return scanSse2<4>(data, begin, end, pattern, hits);
    }
}

void scanRangeAvx2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits) {
    // Dispatches the same way as the SSE2 entry, to the matching AVX2 kernel.
    switch (pattern.prefixLength) {
    case 1:
        return scanAvx2<1>(data, begin, end, pattern, hits);
    case 2:
        return scanAvx2<2>(data, begin, end, pattern, hits);
    case 3:
        return scanAvx2<3>(data, begin, end, pattern, hits);
    default:
        return scanAvx2<4>(data, begin, end, pattern, hits);
    }
}

} // namespace tamrack

#endif
