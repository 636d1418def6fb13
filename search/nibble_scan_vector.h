#pragma once

// The vector kernels' common loop, written once over a small set of vector operations (`Ops`).
// A kernel source includes this after it has switched the compiler to its instruction set, so
// everything here is compiled for that set; all of it has internal linkage, so no copy built
// for one set can stand in for another.
//
// Ops provides: Vector, Width (bytes per vector, dividing 64), splat, load (unaligned), bitXor,
// bitOr, bitAnd, zeroBytes (one bit per byte that is 0, lowest byte in bit 0), lowestBit (the
// index of the lowest set bit; any value for 0), popcount and HasPopcount (whether popcount is
// one instruction), the last three from BitInstructions below where the set has them. Ops may
// also provide writeEveryHit(out, base, bits), a faster form of writeOffsets for patterns where
// hits are dense, with the same contract; and, for a Width of 64, lanesAhead(cur, next) and
// shiftIn<k>(cur, ahead) (bytes k to k + 63 of cur then next, for k < 16, given
// ahead = lanesAhead(cur, next)), with which a block reads two aligned vectors instead of K
// unaligned ones (see PrefixTest::aligned).

#include "nibble_scan_kernels.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace tamrack {
namespace {

// popcount, lowestBit and HasPopcount for an instruction set that counts bits in one
// instruction (POPCNT and BMI1's TZCNT, with AVX2 and later).
struct BitInstructions {
    static constexpr bool HasPopcount = true;
    static std::uint64_t popcount(std::uint64_t bits) {
        return static_cast<std::uint64_t>(std::popcount(bits));
    }
    static std::uint64_t lowestBit(std::uint64_t bits) {
        return static_cast<std::uint64_t>(std::countr_zero(bits));
    }
};

// The prefix test for one block: bit i of the result is set when the first K elements match at
// start position p + i. Reads bytes [p, p + 64 + K - 1).
template <class Ops, std::size_t K> struct PrefixTest {
    using Vector = typename Ops::Vector;

    explicit PrefixTest(const CompiledPattern& pattern) : mask(Ops::splat(pattern.mask)) {
        for (std::size_t k = 0; k < K; ++k) {
            values[k] = Ops::splat(pattern.value[k]);
        }
    }

    // The mask is the same for every element, so the differences of all K elements are
    // gathered first and masked and tested once: two operations per element and vector.
    [[gnu::always_inline]] std::uint64_t operator()(const std::uint8_t* p) const {
        std::uint64_t bits = 0;
        for (std::size_t part = 0; part < BlockPositions / Ops::Width; ++part) {
            const std::uint8_t* q = p + part * Ops::Width;
            Vector diff = Ops::bitXor(Ops::load(q), values[0]);
            for (std::size_t k = 1; k < K; ++k) {
                diff = Ops::bitOr(diff, Ops::bitXor(Ops::load(q + k), values[k]));
            }
            bits |= Ops::zeroBytes(Ops::bitAnd(diff, mask)) << (part * Ops::Width);
        }
        return bits;
    }

    // The same test from two aligned vectors, p and p + 64, the later elements' bytes shifted
    // in from them. Every unaligned 64-byte load straddles two cache lines; streaming from
    // memory, the AVX-512 kernel of K unaligned loads ran at 0.43-0.63 x memchr on an AMD Zen 5
    // against 0.93 x this way (in the cache the two ran alike). Reads bytes [p, p + 128).
    [[gnu::always_inline]] std::uint64_t aligned(const std::uint8_t* p) const
        requires(Ops::Width == BlockPositions) {
        const Vector cur = Ops::loadAligned(p);
        Vector diff = Ops::bitXor(cur, values[0]);
        if constexpr (K > 1) {
            const Vector ahead = Ops::lanesAhead(cur, Ops::loadAligned(p + Ops::Width));
            [&]<std::size_t... k>(std::index_sequence<k...>) {
                ((diff = Ops::bitOr(
                      diff, Ops::bitXor(Ops::template shiftIn<k + 1>(cur, ahead), values[k + 1]))),
                 ...);
            }
            (std::make_index_sequence<K - 1>());
        }
        return Ops::zeroBytes(Ops::bitAnd(diff, mask));
    }

    Vector mask;
    Vector values[K];
};

template <class Ops>
concept ReadsAligned = requires(typename Ops::Vector v, const std::uint8_t* p) {
    Ops::loadAligned(p);
    Ops::lanesAhead(v, v);
    Ops::template shiftIn<1>(v, v);
};

// How a block's candidates become hits. The choice is made per pattern, from how often a
// candidate turns up in random bytes; any choice is right for any bytes, only the speed differs.
enum class HitDensity {
    Dense,    // one element tested, all of the pattern: a hit in 16 positions
    Moderate, // two elements tested, all of the pattern: a hit in 256 positions
    Rare,     // three or more tested: branch on each candidate, check the rest of the pattern
};

// Writes base + i for every set bit i of `bits`, in ascending order, Slots at a time without a
// test per bit: a branch per hit is mispredicted whenever hits are frequent but irregular.
// Writes Slots entries at a time, whole groups only, so at most BlockPositions past `out`; returns
// the end of the real ones.
template <class Ops, std::size_t Slots>
[[gnu::always_inline]] inline std::uint64_t* writeOffsets(std::uint64_t* out, std::uint64_t base,
                                                          std::uint64_t bits) {
    static_assert(BlockPositions % Slots == 0, "a block must never write past 64 entries");
    if constexpr (Ops::HasPopcount || Slots > 2) {
        std::uint64_t* const end = out + Ops::popcount(bits);
        do {
            for (std::size_t i = 0; i < Slots; ++i) {
                out[i] = base + Ops::lowestBit(bits);
                bits &= bits - 1;
                // Hide that `bits` may now be 0: the compiler would branch to a shortcut for
                // it, and that branch is the misprediction this loop is written to avoid.
                asm("" : "+r"(bits));
            }
            out += Slots;
        } while (out < end);
        return end;
    } else {
        // Without a popcount instruction, counting the bits as they are taken is cheaper for a
        // slot or two (measured: for eight it is slower than counting in the register).
        for (;;) {
            std::size_t written = 0;
            for (std::size_t i = 0; i < Slots; ++i) {
                out[i] = base + Ops::lowestBit(bits);
                written += bits != 0 ? 1 : 0;
                bits &= bits - 1;
                asm("" : "+r"(bits));
            }
            out += written;
            if (bits == 0) {
                return out;
            }
        }
    }
}

template <class Ops, std::size_t K, HitDensity Density>
[[gnu::always_inline]] inline void scanBlocks(const std::uint8_t* data, std::uint64_t begin,
                                              std::uint64_t end, const CompiledPattern& pattern,
                                              HitBuffer& hits) {
    const PrefixTest<Ops, K> test(pattern);
    std::uint64_t* out = hits.begin();
    std::uint64_t s = begin;
    // Blocks start on a 64-byte boundary: the positions before the first one are taken one by
    // one (fewer than a block), and then no load straddles more cache lines than it must.
    const auto misaligned = reinterpret_cast<std::uintptr_t>(data + s) % BlockPositions;
    if (misaligned != 0 && end - s >= BlockPositions) {
        const std::uint64_t head = BlockPositions - misaligned;
        out = scanPositions(data, s, s + head, pattern, hits, out);
        s += head;
    }
    // The buffer ends with the run of the last position, L-1 bytes past it.
    const std::uint64_t bufferEnd = end + pattern.length - 1;
    // Every position of a whole block has its run inside the buffer, so the block's reads,
    // which end with the K-th byte of its last position, stay inside too; a block read as two
    // aligned vectors must also have the second one inside.
    for (; end - s >= BlockPositions; s += BlockPositions) {
        out = hits.room(out);
        std::uint64_t bits;
        if constexpr (ReadsAligned<Ops> && K > 1) {
            bits = bufferEnd - s >= BlockPositions + Ops::Width ? test.aligned(data + s)
                                                                : test(data + s);
        } else {
            bits = test(data + s);
        }
        if constexpr (Density == HitDensity::Dense) {
            if constexpr (requires { Ops::writeEveryHit(out, s, bits); }) {
                out = Ops::writeEveryHit(out, s, bits);
            } else {
                out = writeOffsets<Ops, 8>(out, s, bits);
            }
        } else if constexpr (Density == HitDensity::Moderate) {
            if constexpr (requires { Ops::writeEveryHit(out, s, bits); }) {
                // Two slots take the usual block (a hit in four) without a branch per hit;
                // the compress alone, the same cost at any number of hits, was slower there
                // (on a Zen 5, in the cache: 13 against 16 GB/s). Blocks of many hits are
                // compressed: bytes where every position is a hit are common ("00" over
                // zeros), and there the branch is always taken.
                out = Ops::popcount(bits) <= 2 ? writeOffsets<Ops, 2>(out, s, bits)
                                               : Ops::writeEveryHit(out, s, bits);
            } else {
                // A block has a hit about one time in four: too often to branch on, too
                // seldom to write many slots.
                out = writeOffsets<Ops, 2>(out, s, bits);
            }
        } else {
            while (bits != 0) {
                const std::uint64_t position = s + Ops::lowestBit(bits);
                bits &= bits - 1;
                if (pattern.restMatches(data + position, K)) {
                    *out++ = position;
                }
            }
        }
    }
    out = scanPositions(data, s, end, pattern, hits, out);
    hits.flush(out);
}

template <class Ops, std::size_t K>
void scanWithPrefix(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                    const CompiledPattern& pattern, HitBuffer& hits) {
    if (K >= 3 || pattern.length > K) {
        scanBlocks<Ops, K, HitDensity::Rare>(data, begin, end, pattern, hits);
    } else if constexpr (K == 1) {
        scanBlocks<Ops, K, HitDensity::Dense>(data, begin, end, pattern, hits);
    } else if constexpr (K == 2) {
        scanBlocks<Ops, K, HitDensity::Moderate>(data, begin, end, pattern, hits);
    }
}

template <class Ops>
void scanRangeWith(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits) {
    static_assert(MaxPrefixLength >= 1 && MaxPrefixLength <= 4);
    switch (pattern.prefixLength) {
    case 1:
        return scanWithPrefix<Ops, 1>(data, begin, end, pattern, hits);
    case 2:
        return scanWithPrefix<Ops, 2>(data, begin, end, pattern, hits);
    case 3:
        return scanWithPrefix<Ops, 3>(data, begin, end, pattern, hits);
    default:
        return scanWithPrefix<Ops, MaxPrefixLength>(data, begin, end, pattern, hits);
    }
}

} // namespace
} // namespace tamrack
