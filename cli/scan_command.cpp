/*
 * Parses the arguments, answers a usage error, help or version at once, and otherwise runs a scan.
 * The scan builds ScanSettings from the command line and the descriptors, starts the progress line
 * when it can show, and walks the files one by one or on several threads. It then appends the JSON
 * summary, flushes the output and stops the progress line. Whatever status the run gives, a
 * failure kept by the output buffer replaces it with ExitTrouble, reported only when the reader is
 * still there.
 */
#include "scan_command.h"

#include "command_line.h"
#include "file_scan.h"
#include "file_walker.h"
#include "json_printer.h"
#include "output_buffer.h"
#include "progress_display.h"
#include "scan_runner.h"

#include "search/nibble_pattern.h"
#include "shared/failure.h"
#include "shared/searched_file.h"

#include <algorithm>
#include <thread>
#include <unistd.h>

#ifndef TAMRACK_VERSION
// Used only when the build defines no version, so --version still prints a full line.
#define TAMRACK_VERSION "unknown"
#endif

namespace tamrack::cli {

namespace {

constexpr const char* ProgramName = "tamrack-scan";
constexpr const char* UsageText =
    "Usage: tamrack-scan [OPTION]... [--] DIGITS FILE...\n"
    "Search each FILE for runs of bytes whose low four bits spell DIGITS, one hexadecimal\n"
    "digit per byte, and print every hit as Tamrack's list shows it: the offset of the run's\n"
    "first byte in hexadecimal, \"-  \", then the run's bytes. Overlapping hits are all printed.\n"
    "\n"
    "What is compared:\n"
    "  --high     compare the high four bits of each byte\n"
    "  --whole    compare the whole byte (only bytes 00 to 0F can take part in a hit)\n"
    "\n"
    "Which files:\n"
    "  -r, --recursive      search the files in each FILE that is a folder, and in its\n"
    "                       subfolders, in the bytewise order of their names\n"
    "  -L, --follow         follow symbolic links inside folders (loops are reported)\n"
    "  -j, --jobs N         search N files at once (default: one per processor); the output\n"
    "                       is the same for every N\n"
    "\n"
    "What is printed:\n"
    "  --count              the number of hits of each file instead of the hits\n"
    "  -l, --files-with-matches   only the names of the files with a hit\n"
    "  --files-without-match      only the names of the files without a hit\n"
    "  -0, --null           a NUL after each file name instead of a line end or \":\"\n"
    "  -C, --context N      after the match lines, the bytes from N before each run to N\n"
    "                       after it as hexdump rows; groups are separated by \"--\"\n"
    "  -A, --after-context N, -B, --before-context N   the same, after or before the runs\n"
    "                       (beside match lines only: not with --count, -l,\n"
    "                       --files-without-match or --json)\n"
    "  --color[=WHEN]       highlight the runs' bytes in the hexdump rows: auto (on a\n"
    "                       terminal; the default), always or never\n"
    "  --json               JSON Lines: begin, match and end objects per file, a summary\n"
    "  --no-progress        no progress line (it only ever shows on a terminal)\n"
    "  --help               show this help and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "DIGITS is read as Tamrack's search box reads it: a to f count as A to F, the letters\n"
    "S Q Z, V N H, X, W R and G stand for A, B, C, E and F, and any other character counts as\n"
    "the digit 0. A FILE of \"-\" is standard input. With two or more files, or files found in\n"
    "a folder, every line starts with the file's name and \":\". Options go before DIGITS; use\n"
    "\"--\" before a DIGITS that starts with \"-\".\n"
    "\n"
    "Exit status: 0 if some hit was found (with --files-without-match: if some name was\n"
    "printed), 1 if none, 2 if a file or folder failed.\n"
    "\n"
    "Examples:\n"
    "  $ tamrack-scan 345 dragonw2.nes\n"
    "  1-  132435\n"
    "  5-  132435\n"
    "  $ tamrack-scan -rl 345 roms/\n"
    "  roms/dragonw2.nes\n";

// A throwaway ErrorStream with no progress thread: its destructor's stopProgress returns at once,
// so this writes just the one prefixed line.
void reportError(const ScanStreams& streams, const std::string& message) {
    ErrorStream(streams.error).report(message);
}

// An explicit -j count is used as given. Otherwise the processor count is clamped to 1..MaxJobs,
// so a hardware_concurrency() of 0 (unknown) still gives one job.
std::size_t jobCount(const CommandLine& command) {
    if (command.jobs > 0) {
        return command.jobs;
    }
    const unsigned processors = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(processors, 1, MaxJobs);
}

// Everything the scan counts on comes from `command` and `streams`; the exit status is decided
// only after the output is flushed and the progress line is stopped.
int runScan(const CommandLine& command, OutputBuffer& out, const ScanStreams& streams) {
    if (command.digits.empty()) {
        reportError(streams, "Enter data to find first!");
        return ExitTrouble;
    }
    ScanSettings settings;
    settings.command = &command;
    // DIGITS are taken as UTF-8 text and turned into nibble values the way the search box reads
    // them.
    settings.pattern = NormalizePattern(DecodeUtf8(command.digits)).values;
    // Auto colours only when standard output is a terminal, so output piped to a file or another
    // program carries no escape codes.
    settings.color = command.color == ColorChoice::Always ||
                     (command.color == ColorChoice::Auto && ::isatty(streams.output) == 1);
    settings.input = streams.input;
    settings.output = streams.output;
    // Asked once for the whole run, not once per file.
    settings.outputIdentity = SearchedFile::IdentityOf(streams.output);
    // The line is drawn on standard error only when that is a terminal and the output is not
    // the same screen, where the redraws would tear the lines being printed.
    const bool showProgress =
        command.progress && ::isatty(streams.error) == 1 && ::isatty(streams.output) != 1;
    // Outlives the run, as the progress thread reads these counters until stopProgress() joins it.
    ProgressCounters progress;
    ErrorStream errors(streams.error);
    if (showProgress) {
        settings.progress = &progress;
        errors.startProgress(progress, command.recursive);
    }
    FileWalker walker(command.files, command.recursive, command.followLinks, showProgress);
    // One file needs no second thread; a folder may hold many.
    const std::size_t jobs = command.files.size() > 1 || command.recursive ? jobCount(command) : 1;
    const RunTotals totals = RunAllFiles(settings, walker, jobs, out, errors);
    // Appended after every file's output and before the flush, so it is always the last JSON line.
    if (command.mode == OutputMode::Json) {
        WriteJsonSummary(out, totals.json);
    }
    out.flush();
    errors.stopProgress();
    // With --files-without-match a hit is not success; e.g. two files that both have hits print no
    // name and give ExitNoHit.
    const bool found =
        command.mode == OutputMode::FilesWithoutMatch ? totals.anyListed : totals.anyHit;
    // A failed file outranks a hit: one file with hits and one unreadable file gives ExitTrouble.
    return totals.anyFailure ? ExitTrouble : found ? ExitHit : ExitNoHit;
}

// Help and version go to the output buffer and count as success; if that write fails,
// RunScanCommand turns the status into ExitTrouble.
int runCommand(const CommandLine& command, OutputBuffer& out, const ScanStreams& streams) {
    switch (command.action) {
    case CommandAction::UsageError:
        reportError(streams, command.error + "\nTry 'tamrack-scan --help' for more information.");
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
}

} // namespace

int RunScanCommand(std::span<const std::string> arguments, const ScanStreams& streams) {
    const CommandLine command = ParseCommandLine(arguments);
    OutputBuffer out(streams.output);
    const int status = runCommand(command, out, streams);
    if (const auto& failure = out.failure()) {
        // A reader that has gone away (head, a closed pager) is an ordinary end for a filter:
        // stop at once and say nothing, but do not claim success either.
        if (!ReaderHasGone(*failure)) {
            // A failure other than a closed pipe, such as a full disk, is reported on the error
            // stream before ExitTrouble is returned.
            reportError(streams, "write error: " + ErrorReportText(*failure));
        }
        return ExitTrouble;
    }
    return status;
}

} // namespace tamrack::cli
