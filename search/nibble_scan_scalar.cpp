#include "nibble_scan_kernels.h"

namespace tamrack {

void scanRangeScalar(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits) {
    const std::uint8_t firstMask = pattern.mask[0];
    const std::uint8_t firstValue = pattern.value[0];
    for (std::uint64_t s = begin; s < end; ++s) {
        if ((data[s] & firstMask) == firstValue && pattern.restMatches(data + s, 1)) {
            hits.push(s);
        }
    }
}

} // namespace tamrack
