#pragma once

#include "command_line.h"
#include "file_printers.h"
#include "file_walker.h"
#include "output_buffer.h"
#include "progress_display.h"

#include "search/chunked_scan.h"
#include "search/nibble_pattern.h"
#include "shared/searched_file.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tamrack::cli {

// What the whole run shares with each file's search.
struct ScanSettings {
    const CommandLine* command = nullptr;
    NibblePattern pattern;
    bool color = false;
    int input = 0;                                // standard input, for "-"
    int output = 1;                               // never read as an input
    std::optional<FileIdentity> outputIdentity;   // of `output`, when it is a regular file
    ProgressCounters* progress = nullptr;         // null: nobody watches
    const std::atomic<bool>* cancelled = nullptr; // set: every scan ends at once
};

// How one item went, for the error stream, the exit status and --json's summary.
struct FileOutcome {
    bool searched = false; // a file was opened (not a report of the walk)
    bool failed = false;
    std::uint64_t hitCount = 0;
    std::uint64_t bytesSearched = 0;
    // Not empty: goes to the error stream after the file's output, without the program's name.
    std::string report;
};

// Searches one item after another, each printed into the OutputBuffer it is handed: one of
// these per thread, so each thread reuses one scan buffer for all its files.
class FileScanner {
public:
    explicit FileScanner(const ScanSettings& settings);

    // `beforeFirstGroup` is handed to the context printer (see ContextPrinter::Settings). A
    // failure of the output stays in `out` (the scan ends at its next yield, and the caller
    // looks there first); every other failure ends in the outcome.
    FileOutcome scan(const ScanItem& item, OutputBuffer& out,
                     const std::function<void(OutputBuffer&)>& beforeFirstGroup);

private:
    const ScanSettings& m_settings;
    ChunkedScanner m_scanner;
    PrinterMaker m_makePrinter;
    bool m_firstHitEnough; // -l and --files-without-match: a file's first hit settles it
};

} // namespace tamrack::cli
