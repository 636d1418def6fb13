/*
 * Turns one row of a file's bytes into text, and maps scroll-bar steps to top rows and back.
 * ByteRowLayout fixes the offset width once from the file length. Its hexColumn and charColumn are
 * the only source of positions; line, byteAtColumn and columns all build on them. RowScrollSteps
 * keeps the step count within int and pins the last step to the last top row.
 */
#include "byte_viewer/byte_rows.h"

#include <algorithm>

namespace tamrack {

QString OffsetText(std::uint64_t byteOffset) {
    return QString::number(byteOffset, 16).toUpper();
}

ByteRowLayout::ByteRowLayout(std::uint64_t fileLength) {
    // This is the offset of the last row's first byte. A length of 0x100000005 gives 0x100000000,
    // which is nine digits, so every row pads to nine; an empty file keeps eight.
    const std::uint64_t lastRow = fileLength > 0 ? (fileLength - 1) / BytesPerRow * BytesPerRow : 0;
    m_offsetDigits = std::max(8, static_cast<int>(OffsetText(lastRow).size()));
}

int ByteRowLayout::columns() const {
    return charColumn(BytesPerRow - 1) + 1;
}

int ByteRowLayout::hexColumn(int byteInRow) const {
    // With 8 offset digits, byte 0 starts at column 10, byte 7 at 31, byte 8 at 35 (one column
    // later for the gap between the halves), and byte 15 at 56.
    return m_offsetDigits + 2 + 3 * byteInRow + (byteInRow >= BytesPerRow / 2 ? 1 : 0);
}

int ByteRowLayout::charColumn(int byteInRow) const {
    // Byte 15's digits end at column 57 with 8 offset digits, so characters run from 60 to 75 and
    // a full row takes 76 columns.
    return hexColumn(BytesPerRow - 1) + 4 + byteInRow;
}

std::optional<int> ByteRowLayout::byteAtColumn(int column) const {
    for (int i = 0; i < BytesPerRow; ++i) {
        // A byte's hex span takes in the blank after its digits. The extra blank between the
        // halves (column 34 with 8 digits) and the offset columns belong to no byte.
        if ((column >= hexColumn(i) && column < hexColumn(i) + 3) || column == charColumn(i)) {
            return i;
        }
    }
    return std::nullopt;
}

QString ByteRowLayout::line(std::uint64_t rowOffset, std::span<const std::uint8_t> bytes) const {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const auto count = static_cast<int>(std::min<std::size_t>(bytes.size(), BytesPerRow));
    // A short row stops at its last character: three bytes give 63 columns with 8 offset digits. A
    // row with no bytes is only the offset.
    QString line(count == BytesPerRow ? columns()
                 : count > 0          ? charColumn(count - 1) + 1
                                      : m_offsetDigits,
                 QLatin1Char(' '));
    line.replace(0, m_offsetDigits,
                 OffsetText(rowOffset).rightJustified(m_offsetDigits, QLatin1Char('0')));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[static_cast<std::size_t>(i)];
        line[hexColumn(i)] = QLatin1Char(Digits[byte >> 4]);
        line[hexColumn(i) + 1] = QLatin1Char(Digits[byte & 0xF]);
        const bool printable = byte >= 0x20 && byte < 0x7F;
        line[charColumn(i)] = printable ? QLatin1Char(static_cast<char>(byte)) : QLatin1Char('.');
    }
    return line;
}

RowScrollSteps::RowScrollSteps(std::uint64_t maxTopRow) : m_maxTopRow(maxTopRow) {
    // Take maxTopRow = 2^31+1: each step covers 3 rows and lastStep is 715827883, which stays
    // within int.
    m_rowsPerStep = maxTopRow <= MaxSteps ? 1 : (maxTopRow + MaxSteps - 1) / MaxSteps;
    m_lastStep = (maxTopRow + m_rowsPerStep - 1) / m_rowsPerStep;
}

int RowScrollSteps::stepOf(std::uint64_t topRow) const {
    // Any row at or past maxTopRow maps to the last step, even when maxTopRow is no multiple of
    // rowsPerStep.
    return static_cast<int>(topRow >= m_maxTopRow ? m_lastStep : topRow / m_rowsPerStep);
}

std::uint64_t RowScrollSteps::rowOf(int step) const {
    if (step <= 0) {
        return 0;
    }
    const auto steps = static_cast<std::uint64_t>(step);
    return steps >= m_lastStep ? m_maxTopRow : std::min(steps * m_rowsPerStep, m_maxTopRow);
}

} // namespace tamrack
