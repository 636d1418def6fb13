/*
 * Scalar kernel: tests start positions one by one, then reports every buffered hit before
 * returning.
 */
#include "nibble_scan_kernels.h"

namespace tamrack {

void scanRangeScalar(const std::uint8_t* data, std::uint64_t begin, std::uint64_t end,
                     const CompiledPattern& pattern, HitBuffer& hits) {
    hits.flush(scanPositions(data, begin, end, pattern, hits, hits.begin()));
}

} // namespace tamrack
