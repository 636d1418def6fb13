/*
 * Builds, once per run, the maker of each file's printer for the output mode, and holds the
 * printers that only print at a file's end. The counting and naming printers ignore hits and read
 * the FileTally that the guarding sink fills, so they must be made with the same tally the scan
 * updates.
 */
#include "file_printers.h"

#include "context_printer.h"
#include "hit_printer.h"
#include "json_printer.h"

namespace tamrack::cli {

void CountPrinter::finish(bool failed) {
    if (!failed) {
        // A file with no hits still prints its prefix and 0.
        m_out.append(m_prefix + std::to_string(m_tally.hits) + "\n");
    }
}

void NamePrinter::finish(bool failed) {
    // -l names a file with a hit even when its scan failed later; --files-without-match needs a
    // complete search with no hit.
    if (m_withMatches ? m_tally.hits > 0 : !failed && m_tally.hits == 0) {
        m_out.append(m_line);
    }
}

PrinterMaker ChoosePrinter(const CommandLine& command, std::size_t runLength, bool color) {
    using Made = std::unique_ptr<ChunkHitSink>;
    switch (command.mode) {
    case OutputMode::Lines:
        if (command.showContext) {
            return [runLength, color, before = command.contextBefore, after = command.contextAfter](
                       OutputBuffer& out, const PrintedFile& file, const FileTally&) -> Made {
                return std::make_unique<ContextPrinter>(
                    out, ContextPrinter::Settings{file.prefix, runLength, before, after, color,
                                                  file.beforeFirstGroup});
            };
        }
        return [runLength](OutputBuffer& out, const PrintedFile& file, const FileTally&) -> Made {
            return std::make_unique<HitPrinter>(out, file.prefix, runLength);
        };
    case OutputMode::Count:
        return [](OutputBuffer& out, const PrintedFile& file, const FileTally& tally) -> Made {
            return std::make_unique<CountPrinter>(out, file.prefix, tally);
        };
    case OutputMode::FilesWithMatches:
    case OutputMode::FilesWithoutMatch:
        // The name's ending is fixed once per run: NUL when asked for, otherwise '\n'.
        return [end = command.nullAfterName ? '\0' : '\n',
                withMatches = command.mode == OutputMode::FilesWithMatches](
                   OutputBuffer& out, const PrintedFile& file, const FileTally& tally) -> Made {
            return std::make_unique<NamePrinter>(out, file.shownName, end, withMatches, tally);
        };
    case OutputMode::Json:
        // Json leaves the switch for the final return, which builds the JSON printer.
        break;
    }
    return [](OutputBuffer& out, const PrintedFile& file, const FileTally& tally) -> Made {
        return std::make_unique<JsonPrinter>(out, JsonPath(file.shownName), tally);
    };
}

} // namespace tamrack::cli
