#pragma once

// What the engine's tests, the command-line tests and the fuzzer compare against: byte fixtures
// written as hex text, and the scan done the plain way, one start position and one element at a
// time. Standard library only, so the fuzzer (built with another compiler, without GoogleTest or
// Qt) includes it too.

#include "search/nibble_pattern.h"
#include "search/nibble_scan.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace tamrack::testing {

// "00 13 24 35" -> {0x00, 0x13, 0x24, 0x35}
inline std::vector<std::uint8_t> hexBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return bytes;
}

// The value of a byte that is compared with the pattern, by the two tests in their order: the
// high bits take the byte apart first, the low bits then keep the remainder.
inline int ReferenceSelectedValue(std::uint8_t byte, BitChoice bits) {
    int b = byte;
    if (bits == BitChoice::High) {
        b /= 16;
    }
    return bits == BitChoice::Low ? b % 16 : b;
}

// Every start position whose bytes spell the pattern, in order.
inline std::vector<std::uint64_t> ReferenceHits(std::span<const std::uint8_t> bytes,
                                                const NibblePattern& pattern, BitChoice bits) {
    std::vector<std::uint64_t> hits;
    if (pattern.empty() || bytes.size() < pattern.size()) {
        return hits;
    }
    for (std::size_t s = 0; s + pattern.size() <= bytes.size(); ++s) {
        bool equal = true;
        for (std::size_t k = 0; k < pattern.size() && equal; ++k) {
            equal = ReferenceSelectedValue(bytes[s + k], bits) == pattern[k];
        }
        if (equal) {
            hits.push_back(s);
        }
    }
    return hits;
}

} // namespace tamrack::testing
