#include "scan_runner.h"

#include "ordered_output.h"

#include "shared/failure.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tamrack::cli {

namespace {

// Bytes the files after the one being written may hold, and how far ahead of it a file may be
// started: enough to keep every thread busy on a tree of small files, little next to the scan
// buffers themselves.
constexpr std::size_t OrderedBudget = std::size_t{8} << 20;
constexpr std::size_t FilesAhead = 1024;
// Each thread's block for the files it searches: small blocks go to the writer sooner.
constexpr std::size_t WorkerBlock = std::size_t{256} << 10;
// Files a thread takes from the walk at once. On a tree of small files the threads met at the
// walk's lock at nearly every file, and each meeting is a system call or two; taking several
// at once makes that rare. A thread starts with one, and takes twice as many each time the
// last ones went quickly: a few large files are still shared out one by one.
constexpr std::size_t MostFilesTaken = 16;
constexpr auto QuickFiles = std::chrono::milliseconds(2);

void addOutcome(RunTotals& totals, const FileOutcome& outcome, OutputMode mode) {
    totals.anyHit = totals.anyHit || outcome.hitCount > 0;
    totals.anyFailure = totals.anyFailure || outcome.failed;
    if (mode == OutputMode::FilesWithoutMatch && outcome.searched && !outcome.failed &&
        outcome.hitCount == 0) {
        totals.anyListed = true;
    }
    // Each outcome counts once, as searched or as failed, so the summary's counts add up.
    if (outcome.failed) {
        ++totals.json.filesFailed;
    } else if (outcome.searched) {
        ++totals.json.filesSearched;
    }
    totals.json.filesWithHits += outcome.hitCount > 0 ? 1 : 0;
    totals.json.hits += outcome.hitCount;
    totals.json.bytesSearched += outcome.bytesSearched;
}

void countFound(const ScanSettings& settings, const ScanItem& item) {
    if (settings.progress != nullptr && item.report.empty()) {
        settings.progress->filesFound.fetch_add(1, std::memory_order_relaxed);
        settings.progress->bytesTotal.fetch_add(item.size, std::memory_order_relaxed);
    }
}

void countDone(const ScanSettings& settings, const ScanItem& item) {
    if (settings.progress != nullptr && item.report.empty()) {
        settings.progress->filesDone.fetch_add(1, std::memory_order_relaxed);
    }
}

RunTotals runOneByOne(const ScanSettings& settings, FileWalker& walker, OutputBuffer& out,
                      ErrorStream& errors) {
    RunTotals totals;
    FileScanner scanner(settings); // one buffer for every file
    bool anyGroup = false;
    const auto beforeFirstGroup = [&](OutputBuffer& into) {
        if (anyGroup) {
            into.append("--\n");
        }
        anyGroup = true;
    };
    ScanItem item;
    while (!out.failure() && walker.next(item)) {
        countFound(settings, item);
        const FileOutcome outcome = scanner.scan(item, out, beforeFirstGroup);
        countDone(settings, item);
        if (!outcome.report.empty()) {
            out.flush(); // the lines found before the failure come before its message
            // A failed output ends the run with its own report, not the file's: the file may
            // have failed only in a read the scan made after the output had.
            if (out.failure()) {
                break;
            }
            errors.report(outcome.report);
        }
        addOutcome(totals, outcome, settings.command->mode);
    }
    return totals;
}

// Writes the files' output in order; a failed output cancels the run, which ends the loop and
// stops every searcher.
class OrderedWriter : public OrderedOutput::Writer {
public:
    OrderedWriter(OrderedOutput& ordered, OutputBuffer& out, ErrorStream& errors, RunTotals& totals,
                  OutputMode mode)
        : m_ordered(ordered), m_out(out), m_errors(errors), m_totals(totals), m_mode(mode) {}

    void output(std::string_view bytes) override {
        // A large block goes out as it is, without one more copy through the buffer.
        if (bytes.size() < WorkerBlock / 2) {
            m_out.append(bytes);
        } else {
            m_out.writeThrough(bytes);
        }
        cancelOnFailure();
    }
    void finished(FileOutcome& outcome) override {
        if (!outcome.report.empty()) {
            m_out.flush();
            if (cancelOnFailure()) {
                return;
            }
            m_errors.report(outcome.report);
        }
        addOutcome(m_totals, outcome, m_mode);
    }

private:
    bool cancelOnFailure() {
        if (const auto& failure = m_out.failure()) {
            m_ordered.cancel(*failure);
            return true;
        }
        return false;
    }

    OrderedOutput& m_ordered;
    OutputBuffer& m_out;
    ErrorStream& m_errors;
    RunTotals& m_totals;
    OutputMode m_mode;
};

RunTotals runInParallel(const ScanSettings& sharedSettings, FileWalker& walker, std::size_t jobs,
                        OutputBuffer& out, ErrorStream& errors) {
    RunTotals totals;
    OrderedOutput ordered(OrderedBudget, FilesAhead);
    std::atomic<bool> cancelled{false};
    ScanSettings settings = sharedSettings;
    settings.cancelled = &cancelled;
    std::mutex walkMutex;
    std::uint64_t nextNumber = 0;

    const auto work = [&] {
        FileScanner scanner(settings);
        std::uint64_t number = 0;
        OutputBuffer buffer([&](std::string_view bytes) { return ordered.write(number, bytes); },
                            WorkerBlock);
        const std::function<void(OutputBuffer&)> markGroup = [&](OutputBuffer&) {
            ordered.markGroup(number);
        };
        std::vector<ScanItem> taken;
        std::size_t toTake = 1;
        try {
            for (;;) {
                std::uint64_t firstNumber = 0;
                {
                    // The walk itself advances under the lock, so it runs just ahead of the
                    // searches and its order is the files' numbering.
                    const std::lock_guard lock(walkMutex);
                    taken.clear();
                    firstNumber = nextNumber;
                    ScanItem item;
                    while (!ordered.cancelled() && taken.size() < toTake && walker.next(item)) {
                        taken.push_back(std::move(item));
                        item = ScanItem();
                    }
                    nextNumber += taken.size();
                    if (taken.empty()) {
                        ordered.setCount(nextNumber);
                        return;
                    }
                }
                const auto started = std::chrono::steady_clock::now();
                for (std::size_t i = 0; i < taken.size(); ++i) {
                    const ScanItem& item = taken[i];
                    number = firstNumber + i;
                    countFound(settings, item);
                    if (!ordered.waitToStart(number)) {
                        return;
                    }
                    FileOutcome outcome = scanner.scan(item, buffer, markGroup);
                    buffer.flush();
                    if (buffer.failure()) {
                        // Only after cancel(): whoever cancelled the run reports why.
                        return;
                    }
                    countDone(settings, item);
                    ordered.finish(number, std::move(outcome));
                }
                const bool quick = std::chrono::steady_clock::now() - started < QuickFiles;
                toTake = quick ? std::min(toTake * 2, MostFilesTaken) : 1;
            }
        } catch (...) {
            // A walk that fails outright (out of memory) ends the run as a write failure would.
            ordered.cancel(CurrentFailure());
            cancelled = true;
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (std::size_t i = 0; i < jobs; ++i) {
        workers.emplace_back(work);
    }
    OrderedWriter writer(ordered, out, errors, totals, settings.command->mode);
    try {
        ordered.run(writer);
    } catch (...) {
        // The writer ran out of memory: the run ends as when a searcher does.
        ordered.cancel(CurrentFailure());
    }
    if (ordered.cancelled()) {
        cancelled = true;
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // The output's own failure stays first; any other that ended the run is reported as one of
    // the output.
    if (const auto why = ordered.cancelReason()) {
        out.fail(*why);
    }
    return totals;
}

} // namespace

RunTotals RunAllFiles(const ScanSettings& settings, FileWalker& walker, std::size_t jobs,
                      OutputBuffer& out, ErrorStream& errors) {
    if (jobs <= 1) {
        return runOneByOne(settings, walker, out, errors);
    }
    return runInParallel(settings, walker, jobs, out, errors);
}

} // namespace tamrack::cli
