#pragma once

#include "nibble_pattern.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamrack {

// Which four bits of each byte are compared with the pattern; the values are the states of the
// window's "Use High Bits" check box.
enum class BitChoice : std::int32_t {
    Low = 0,   // unchecked: the low four bits
    High = 1,  // checked: the high four bits
    Whole = 2, // grayed: the whole byte, so only bytes 0x00..0x0F can take part in a hit
};

// The two calls through which a scan talks to whoever runs it.
class ScanSink {
public:
    virtual ~ScanSink() = default;

    // The yield. Called before start positions, with `wanted` >= 1: the number of start
    // positions that remain. The answer is how many of them the scan may take before it asks
    // again; 0 ends the scan at once, without comparing at the next position. Answering k
    // stands for k yields that each said "go on": one yield before every start position, with
    // the sink free to let events run only at the first of them. A sink that answers 1 is
    // asked before every single start position.
    virtual std::uint64_t yield(std::uint64_t wanted) = 0;

    // The report. `hitOffsets` holds byte offsets of hits in ascending order; the run of a hit
    // at offset s is bytes [s, s + L) of the scanned buffer. Hits overlap: "11" in 11 11 11
    // hits at 0 and 1. Every hit is reported only after the yield that covers its start
    // position said "go on", and before the scan yields again, so a sink that stops the scan
    // never sees a hit from a position it did not allow. A sink does not throw: one that cannot
    // take the hits keeps why and answers 0 at its next yield. (Should one throw all the same,
    // the scan holds nothing that a throw would leak: the exception passes through and the hits
    // already reported stand.)
    virtual void report(std::span<const std::uint64_t> hitOffsets) = 0;
};

// The scan kernels; Auto runs the one PickedScanKernel names for the pattern's length.
enum class ScanKernel { Auto, Scalar, Sse2, Avx2, Avx512 };

// The kernels this build can run on this processor, Scalar first, widest last.
std::vector<ScanKernel> AvailableScanKernels();
const char* ScanKernelName(ScanKernel kernel);

// The kernel Auto runs for patterns of this length on this processor: the fastest of those
// available, found by timing each of them once per process and class of length (1, 2, 3, 4 and
// longer) over a piece of pseudo-random bytes that stays in the processor's cache, as a piece
// just read does. The widest is not always the fastest: which wins differs between processors
// and between lengths. Takes well under a millisecond the first time for a class.
ScanKernel PickedScanKernel(std::size_t patternLength);

// One kernel's best time over the same work as the others'.
struct KernelTiming {
    ScanKernel kernel = ScanKernel::Scalar;
    double seconds = 0;
};
// How much faster than a wider kernel a narrower one must have been to be picked instead: less
// is taken for noise, and the wider one stays.
inline constexpr double KernelPickMargin = 0.05;
// The fastest of `timings` (given narrowest first, as AvailableScanKernels lists them), keeping
// the widest of those within KernelPickMargin of it. Scalar for an empty list.
ScanKernel FastestKernel(std::span<const KernelTiming> timings);

// Tries the pattern at every start offset 0..N-L of `bytes`, in ascending order, and reports
// each offset where the selected bits of L consecutive bytes equal the pattern's values one by
// one. Offsets are 64-bit byte offsets into `bytes`. An empty pattern, or a buffer shorter than
// the pattern, has no start offsets: the sink is not called at all.
void ScanNibbles(std::span<const std::uint8_t> bytes, const NibblePattern& pattern, BitChoice bits,
                 ScanSink& sink, ScanKernel kernel = ScanKernel::Auto);

} // namespace tamrack
