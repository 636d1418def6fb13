#pragma once

// Internal to the engine: the pieces the scan kernels share.
//
// The vector kernels are compiled for wider instruction sets than the rest of the program. Every
// inline function here is compiled for the baseline set, because each kernel source includes
// this header before it switches its instruction set; a copy built for AVX2 could otherwise be
// the one the linker keeps and run on a processor without it.

#include "nibble_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Defining it as 0 on the command line builds the portable engine alone, as on other
// processors, so that build can be tried here.
#if !defined(TAMRACK_SCAN_X86)
#if defined(__x86_64__) || defined(__i386__)
#define TAMRACK_SCAN_X86 1
#else
#define TAMRACK_SCAN_X86 0
#endif
#endif

namespace tamrack {

// How many leading elements the vector kernels test for all positions at once; the rest are
// checked only at positions that pass. Four elements leave one false candidate in 65,536 on
// random bytes, so checking the rest costs nothing measurable. (Three scanned as fast, near
// memory speed, but let through sixteen times as many candidates where bytes are not random.)
inline constexpr std::size_t MaxPrefixLength = 4;

// The kernels take start positions in blocks of this many, one bit of a 64-bit mask each.
inline constexpr std::uint64_t BlockPositions = 64;

struct CompiledPattern {
    std::size_t length = 0;       // L
    std::size_t prefixLength = 0; // min(L, MaxPrefixLength)
    // Every element is compared as (byte & mask) == value[k]; the mask is the same for all of
    // them (0x0F low bits, 0xF0 high bits, 0xFF the whole byte).
    std::uint8_t mask = 0;
    std::vector<std::uint8_t> value;

    // Elements from `from` on, at the run starting at `run`.
    bool restMatches(const std::uint8_t* run, std::size_t from) const {
        for (std::size_t k = from; k < length; ++k) {
            if ((run[k] & mask) != value[k]) {
                return false;
            }
        }
        return true;
    }
};

// Collects hits and hands them to the sink in batches, so the sink is not called per hit.
// Kernels write offsets straight into it through a cursor: before each block of
// BlockPositions start positions they call room(), after which one block may write up to
// BlockPositions entries (and scribble a few more past them, see Slack) without a check.
class HitBuffer {
public:
    static constexpr std::size_t Capacity = 1024;
    // Room past Capacity: a block writes at most BlockPositions entries, hits and scribbles
    // together (see writeOffsets).
    static constexpr std::size_t Slack = BlockPositions;

    explicit HitBuffer(ScanSink& sink) : m_sink(sink) {}

    std::uint64_t* begin() { return m_offsets.data(); }

    // Makes room for one more block; returns the cursor to write on.
    std::uint64_t* room(std::uint64_t* cursor) {
        if (cursor >= m_offsets.data() + Capacity) {
            return flush(cursor);
        }
        return cursor;
    }

    // Reports the offsets written before `cursor`; returns the emptied cursor.
    std::uint64_t* flush(std::uint64_t* cursor) {
        const auto count = static_cast<std::size_t>(cursor - m_offsets.data());
        if (count != 0) {
            m_sink.report(std::span<const std::uint64_t>(m_offsets.data(), count));
        }
        return m_offsets.data();
    }

private:
    ScanSink& m_sink;
    std::array<std::uint64_t, Capacity + Slack> m_offsets{};
};

// One start position at a time; where the vector kernels leave fewer than a block.
inline std::uint64_t* scanPositions(const std::uint8_t* data, std::uint64_t begin,
                                    std::uint64_t end, const CompiledPattern& pattern,
                                    HitBuffer& hits, std::uint64_t* out) {
    const std::uint8_t mask = pattern.mask;
    const std::uint8_t first = pattern.value[0];
    for (std::uint64_t s = begin; s < end; ++s) {
        if ((data[s] & mask) == first && pattern.restMatches(data + s, 1)) {
            out = hits.room(out);
            *out++ = s;
        }
    }
    return out;
}

// Each kernel handles start positions [begin, end) of `data`; the caller guarantees that the
// run of every one of them lies inside the buffer. Hits go to `hits` in ascending order, and
// all of them are reported when the kernel returns.
void scanRangeScalar(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits);
#if TAMRACK_SCAN_X86
void scanRangeSse2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits);
void scanRangeAvx2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits);
void scanRangeAvx512(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits);
#endif

} // namespace tamrack
