#pragma once

// Internal to the engine: the pieces the scan kernels share.

#include "nibble_scan.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define TAMRACK_SCAN_X86 1
#else
#define TAMRACK_SCAN_X86 0
#endif

namespace tamrack {

// How many leading elements the vector kernels test for all positions at once; the rest are
// checked only at positions that pass. Four elements leave one false candidate in 65,536 on
// random bytes, so checking the rest costs nothing measurable.
inline constexpr std::size_t MaxPrefixLength = 4;

struct CompiledPattern {
    std::size_t length = 0;       // L
    std::size_t prefixLength = 0; // min(L, MaxPrefixLength)
    std::vector<std::uint8_t> mask;
    std::vector<std::uint8_t> value;

    // Elements from `from` on, at the run starting at `run`.
    bool restMatches(const std::uint8_t* run, std::size_t from) const {
        for (std::size_t k = from; k < length; ++k) {
            if ((run[k] & mask[k]) != value[k]) {
                return false;
            }
        }
        return true;
    }
};

// Collects hits and hands them to the sink in batches, so the sink is not called per hit.
class HitBuffer {
public:
    explicit HitBuffer(ScanSink& sink) : m_sink(sink) {}

    void push(std::uint64_t byteOffset) {
        m_offsets[m_count++] = byteOffset;
        if (m_count == m_offsets.size()) {
            flush();
        }
    }

    void flush() {
        if (m_count != 0) {
            const std::size_t count = m_count;
            m_count = 0;
            m_sink.report(std::span<const std::uint64_t>(m_offsets.data(), count));
        }
    }

private:
    ScanSink& m_sink;
    std::array<std::uint64_t, 1024> m_offsets{};
    std::size_t m_count = 0;
};

// Each kernel handles start positions [begin, end) of `data`; the caller guarantees that the
// run of every one of them lies inside the buffer. Hits go to `hits` in ascending order.
void scanRangeScalar(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits);
#if TAMRACK_SCAN_X86
void scanRangeSse2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits);
void scanRangeAvx2(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                   const CompiledPattern& pattern, HitBuffer& hits);
#endif

} // namespace tamrack
