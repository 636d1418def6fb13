#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace tamrack {

// How a row of the byte viewer reads, in character columns: the row's offset in upper-case hex,
// zero-padded to offsetDigits(), two blanks, the 16 bytes in hex with one more blank after the
// eighth, two blanks, and the bytes' printable characters ("." for the others).
class ByteRowLayout {
public:
    static constexpr int BytesPerRow = 16;

    // The layout for a file of `fileLength` bytes: offsets take eight digits, or as many more
    // as the file's last row needs, so that every row's columns line up.
    explicit ByteRowLayout(std::uint64_t fileLength);

    int offsetDigits() const { return m_offsetDigits; }
    // Columns of a full row.
    int columns() const;
    int hexColumn(int byteInRow) const;
    int charColumn(int byteInRow) const;
    // The byte whose hex digits (with the blank after them) or character stand at `column`.
    std::optional<int> byteAtColumn(int column) const;
    // The row of `bytes` (at most 16) starting at `rowOffset`; a short last row ends with its
    // last character.
    QString line(std::uint64_t rowOffset, std::span<const std::uint8_t> bytes) const;

private:
    int m_offsetDigits = 8;
};

// The steps of a vertical scroll bar over the top rows 0..maxTopRow. A scroll bar counts in int,
// too few for the rows of a file over 32 GiB, so past 2^30 rows each step stands for several
// rows; the last step is always the last top row, so the end of the file can be reached.
class RowScrollSteps {
public:
    static constexpr std::uint64_t MaxSteps = std::uint64_t{1} << 30;

    explicit RowScrollSteps(std::uint64_t maxTopRow);

    int lastStep() const { return static_cast<int>(m_lastStep); }
    std::uint64_t rowsPerStep() const { return m_rowsPerStep; }
    int stepOf(std::uint64_t topRow) const;
    std::uint64_t rowOf(int step) const;

private:
    std::uint64_t m_maxTopRow = 0;
    std::uint64_t m_rowsPerStep = 1;
    std::uint64_t m_lastStep = 0;
};

// A byte offset as the list shows offsets: upper-case hex without leading zeros ("1F0").
QString OffsetText(std::uint64_t byteOffset);

} // namespace tamrack
