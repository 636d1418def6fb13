#pragma once

#include "file_scan.h"
#include "file_walker.h"
#include "json_printer.h"
#include "output_buffer.h"
#include "progress_display.h"

#include <cstddef>

namespace tamrack::cli {

// What the whole run found, summed over the files in their order.
struct RunTotals {
    bool anyHit = false;
    bool anyFailure = false;
    bool anyListed = false; // --files-without-match printed a name
    JsonTotals json;
};

// Searches every item the walker gives, with `jobs` threads (1: on this thread alone), and
// writes their output to `out` and their failures to `errors`, in the walker's order: the same
// bytes whatever the number of threads. When the output fails, the run ends (the other threads
// are stopped first) and the failure stays in `out`.
RunTotals RunAllFiles(const ScanSettings& settings, FileWalker& walker, std::size_t jobs,
                      OutputBuffer& out, ErrorStream& errors);

} // namespace tamrack::cli
