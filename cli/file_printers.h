#pragma once

#include "command_line.h"
#include "output_buffer.h"

#include "search/chunked_scan.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tamrack::cli {

// What the scan of one file has taken so far, kept by the sink that guards the printer (see
// file_scan.cpp): the printers that print totals read it rather than count a second time.
struct FileTally {
    std::uint64_t hits = 0;
    std::uint64_t bytes = 0;
};

// How one file is named in the output.
struct PrintedFile {
    std::string shownName; // "(standard input)" for "-"
    std::string prefix;    // before each match line: the name and ":" (or NUL), or nothing
    // Called before the file's first group of context rows (see ContextPrinter::Settings).
    std::function<void(OutputBuffer&)> beforeFirstGroup;
};

// --count: the file's number of hits after its prefix, unless the file failed (the number
// would look like a complete one).
class CountPrinter : public ChunkHitSink {
public:
    CountPrinter(OutputBuffer& out, std::string prefix, const FileTally& tally)
        : m_out(out), m_prefix(std::move(prefix)), m_tally(tally) {}

    void report(const HitBatch& /*batch*/) override {} // the tally counts them
    void finish(bool failed) override;

private:
    OutputBuffer& m_out;
    std::string m_prefix;
    const FileTally& m_tally;
};

// -l and --files-without-match: the file's name, ended by a line end (or NUL), when it has a
// hit, or when it was searched to its end without one.
class NamePrinter : public ChunkHitSink {
public:
    NamePrinter(OutputBuffer& out, std::string shownName, char end, bool withMatches,
                const FileTally& tally)
        : m_out(out), m_line(std::move(shownName) + end), m_withMatches(withMatches),
          m_tally(tally) {}

    void report(const HitBatch& /*batch*/) override {} // the tally counts them
    void finish(bool failed) override;

private:
    OutputBuffer& m_out;
    std::string m_line;
    bool m_withMatches;
    const FileTally& m_tally;
};

// Makes each file's printer.
using PrinterMaker = std::function<std::unique_ptr<ChunkHitSink>(
    OutputBuffer& out, const PrintedFile& file, const FileTally& tally)>;

// The printer of the output mode the command line asks for, chosen once for every file.
PrinterMaker ChoosePrinter(const CommandLine& command, std::size_t runLength, bool color);

} // namespace tamrack::cli
