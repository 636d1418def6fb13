#include "scan_command.h"

#include "command_line.h"
#include "hit_printer.h"
#include "output_buffer.h"

#include "search/chunked_scan.h"
#include "search/nibble_pattern.h"
#include "shared/failure.h"
#include "shared/searched_file.h"

#include <cerrno>
#include <new>

#ifndef TAMRACK_VERSION
#define TAMRACK_VERSION "unknown"
#endif

namespace tamrack::cli {

namespace {

constexpr const char* ProgramName = "tamrack-scan";
constexpr const char* StandardInputName = "(standard input)";

constexpr const char* UsageText =
    "Usage: tamrack-scan [--high | --whole] [--count] [--] DIGITS FILE...\n"
    "Search each FILE for runs of bytes whose low four bits spell DIGITS, one hexadecimal\n"
    "digit per byte, and print every hit as Tamrack's list shows it: the offset of the run's\n"
    "first byte in hexadecimal, \"-  \", then the run's bytes. Overlapping hits are all printed.\n"
    "\n"
    "  --high     compare the high four bits of each byte\n"
    "  --whole    compare the whole byte (only bytes 00 to 0F can take part in a hit)\n"
    "  --count    print the number of hits of each file instead of the hits\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "DIGITS is read as Tamrack's search box reads it: a to f count as A to F, the letters\n"
    "S Q Z, V N H, X, W R and G stand for A, B, C, E and F, and any other character counts as\n"
    "the digit 0. A FILE of \"-\" is standard input. With two or more files every line starts\n"
    "with the file's name and \":\". Options go before DIGITS; use \"--\" before a DIGITS that\n"
    "starts with \"-\".\n"
    "\n"
    "Exit status: 0 if some hit was found, 1 if none, 2 if a file failed.\n"
    "\n"
    "Example:\n"
    "  $ tamrack-scan 345 dragonw2.nes\n"
    "  1-  132435\n"
    "  5-  132435\n";

void reportError(const ScanStreams& streams, const std::string& message) {
    // Nothing more can be done when the error stream itself fails.
    (void)WriteAll(streams.error, std::string(ProgramName) + ": " + message + "\n");
}

struct FileResult {
    std::uint64_t hitCount = 0;
    bool failed = false;
};

FileResult scanOneFile(const CommandLine& command, const NibblePattern& pattern,
                       const std::string& name, bool withPrefix, ChunkedScanner& scanner,
                       OutputBuffer& out, const ScanStreams& streams) {
    const bool isStandardInput = name == "-";
    const std::string shownName = isStandardInput ? StandardInputName : name;
    FileResult result;
    HitPrinter printer(out, withPrefix ? shownName + ":" : std::string(), pattern.size());
    HitCounter counter;
    ChunkHitSink& sink = command.countOnly ? static_cast<ChunkHitSink&>(counter) : printer;
    const auto fail = [&](const std::string& message) {
        out.flush(); // the lines found before the failure come before its message
        reportError(streams, shownName + ": " + message);
        result.failed = true;
    };
    try {
        SearchedFile input;
        if (isStandardInput) {
            input.openStream(streams.input);
        } else {
            input.open(name);
        }
        if (input.isSameFileAs(streams.output)) {
            // Reading what we write would never end and would fill the disk.
            fail("input file is also the output");
            return result;
        }
        scanner.scan(input, pattern, command.bits, sink);
    } catch (const FailureError& error) {
        fail(ErrorReportText(error.failure()));
    } catch (const std::bad_alloc&) {
        fail(ErrorReportText(MakeFailure(FailureNumber::OutOfMemory)));
    }
    result.hitCount = command.countOnly ? counter.hitCount() : printer.hitCount();
    if (command.countOnly && !result.failed) {
        out.append((withPrefix ? shownName + ":" : std::string()) +
                   std::to_string(result.hitCount) + "\n");
    }
    return result;
}

int runScan(const CommandLine& command, OutputBuffer& out, const ScanStreams& streams) {
    if (command.digits.empty()) {
        reportError(streams, "Enter data to find first!");
        return ExitTrouble;
    }
    const NibblePattern pattern = NormalizePattern(DecodeUtf8(command.digits)).values;
    const bool withPrefix = command.files.size() > 1;
    ChunkedScanner scanner(command.chunkSize); // one buffer for every file
    bool anyHit = false;
    bool anyFailure = false;
    for (const std::string& name : command.files) {
        const FileResult result =
            scanOneFile(command, pattern, name, withPrefix, scanner, out, streams);
        anyHit = anyHit || result.hitCount > 0;
        anyFailure = anyFailure || result.failed;
    }
    out.flush();
    return anyFailure ? ExitTrouble : anyHit ? ExitHit : ExitNoHit;
}

} // namespace

int RunScanCommand(std::span<const std::string> arguments, const ScanStreams& streams) {
    const CommandLine command = ParseCommandLine(arguments);
    OutputBuffer out(streams.output);
    try {
        switch (command.action) {
        case CommandAction::UsageError:
            reportError(streams,
                        command.error + "\nTry 'tamrack-scan --help' for more information.");
            return ExitTrouble;
        case CommandAction::Help:
            out.append(UsageText);
            out.flush();
            return ExitHit;
        case CommandAction::Version:
            out.append(std::string(ProgramName) + " " + TAMRACK_VERSION + "\n");
            out.flush();
            return ExitHit;
        case CommandAction::Scan:
            break;
        }
        return runScan(command, out, streams);
    } catch (const OutputError& error) {
        // A reader that has gone away (head, a closed pager) is an ordinary end for a filter:
        // stop at once and say nothing, but do not claim success either.
        if (error.errnoValue() != EPIPE) {
            reportError(streams,
                        "write error: " + ErrorReportText(FailureFromErrno(error.errnoValue())));
        }
        return ExitTrouble;
    }
}

} // namespace tamrack::cli
