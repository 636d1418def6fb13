#pragma once

// The window benchmark runs as one parent that makes the files and prints the table, and child
// processes (the same program with --child) that each measure in a fresh process, so that a peak
// of resident memory belongs to one measurement only. Children print "RESULT <key> <value>" lines.

#include <QString>

#include <cstdint>

namespace tamrack::bench {

// The files the parent makes in its temporary folder.
inline constexpr const char* RandomFileName = "random.bin"; // 2 GiB, fixed seed
inline constexpr const char* ZerosFileName = "zeros.bin";   // ListHits bytes of 0x00
inline constexpr const char* SparseFileName = "sparse.bin"; // 6 GiB of holes, hits above 4 GiB
inline constexpr std::uint64_t RandomFileBytes = std::uint64_t{2} << 30;
inline constexpr std::uint64_t ListHits = 10'000'000;
inline constexpr std::uint64_t SparseFileBytes = std::uint64_t{6} << 30;
// Rows the list takes in the full-list check: half the hits of the zeros file.
inline constexpr std::uint64_t FullListRows = ListHits / 2;

struct PlantedHit {
    std::uint64_t offset;
    std::uint8_t bytes[2];
    const char* line; // the match line the window must show for it
};

// Hits planted in the sparse file for the pattern "5A" on the low bits: across 2 GiB and 4 GiB,
// above 4 GiB, and at the last start position of the file.
inline constexpr PlantedHit PlantedHits[] = {
    {0x7FFF'FFFF, {0x05, 0x1A}, "7FFFFFFF-  051A"},
    {0xFFFF'FFFF, {0xF5, 0xEA}, "FFFFFFFF-  F5EA"},
    {0x1'0000'0010, {0x05, 0x1A}, "100000010-  051A"},
    {0x1'2345'6789, {0x25, 0x3A}, "123456789-  253A"},
    {0x1'4000'0000, {0x05, 0x1A}, "140000000-  051A"},
    {SparseFileBytes - 2, {0x95, 0xCA}, "17FFFFFFE-  95CA"},
};
inline constexpr const char* SparsePattern = "5A";

// Runs one child measurement; `runs` is how often the search figure repeats its pair.
int RunChild(const QString& which, const QString& folder, int runs);

} // namespace tamrack::bench
