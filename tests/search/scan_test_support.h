#pragma once

// Helpers shared by the engine's tests: a sink that renders every call as text so one string
// comparison shows the whole run, beside the byte fixtures and the reference scan that every
// test of a scan shares.

#include "search/match_line.h"
#include "search/nibble_scan.h"
#include "tests/support/scan_reference.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tamrack::testing {

// Records match lines; yields one position at a time (or `grant` at a time), and stops the
// scan before start position `stopAt`.
class RecordingSink : public ScanSink {
public:
    RecordingSink(std::span<const std::uint8_t> bytes, std::size_t patternLength)
        : m_bytes(bytes), m_patternLength(patternLength) {}

    std::uint64_t grant = 1;
    std::uint64_t stopAt = UINT64_MAX;
    std::uint64_t yields = 0; // how many yields the grants stood for
    std::uint64_t positionsAllowed = 0;
    std::vector<std::string> lines;

    std::uint64_t yield(std::uint64_t wanted) override {
        if (positionsAllowed >= stopAt) {
            ++yields;
            return 0;
        }
        std::uint64_t k = std::min<std::uint64_t>({wanted, grant, stopAt - positionsAllowed});
        yields += k;
        m_grantStart = positionsAllowed;
        positionsAllowed += k;
        return k;
    }

    void report(std::span<const std::uint64_t> hitOffsets) override {
        for (const std::uint64_t offset : hitOffsets) {
            if (offset >= positionsAllowed) {
                lines.push_back("REPORTED-BEFORE-YIELD");
            }
            if (offset < m_grantStart) {
                lines.push_back("REPORTED-AFTER-THE-NEXT-YIELD");
            }
            lines.push_back(FormatMatchLine(offset, m_bytes.subspan(offset, m_patternLength)));
        }
    }

    std::string joined() const {
        std::string all;
        for (const auto& line : lines) {
            all += all.empty() ? line : " | " + line;
        }
        return all;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_patternLength;
    std::uint64_t m_grantStart = 0; // first position of the latest grant
};

} // namespace tamrack::testing
