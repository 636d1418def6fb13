#pragma once

#include "byte_viewer/byte_rows.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tamrack {

// The file's rows as last read: the bytes of the rows from `firstRow` on, 16 to a row, the last
// row short where the file ends.
struct ShownRows {
    static constexpr int BytesPerRow = ByteRowLayout::BytesPerRow;

    std::uint64_t firstRow = 0;
    std::vector<std::uint8_t> bytes;

    std::size_t rowCount() const { return (bytes.size() + BytesPerRow - 1) / BytesPerRow; }
    // The file offset of the first byte of row `row` (0 is firstRow).
    std::uint64_t rowOffset(std::size_t row) const {
        return (firstRow + row) * std::uint64_t{BytesPerRow};
    }
    std::span<const std::uint8_t> rowBytes(std::size_t row) const {
        const std::size_t start = row * BytesPerRow;
        return {bytes.data() + start, std::min<std::size_t>(BytesPerRow, bytes.size() - start)};
    }
    QString line(const ByteRowLayout& layout, std::size_t row) const {
        return layout.line(rowOffset(row), rowBytes(row));
    }
};

} // namespace tamrack
