#include "file_scan.h"

#include "file_printers.h"

#include "shared/failure.h"
#include "shared/searched_file.h"

#include <memory>

namespace tamrack::cli {

namespace {

constexpr const char* StandardInputName = "(standard input)";

// The searched file as the scan reads it, counted for the progress display. The bytes still
// come from SearchedFile alone.
class WatchedSource : public ByteSource {
public:
    WatchedSource(SearchedFile& file, ProgressCounters* progress)
        : m_file(file), m_progress(progress) {}

    std::size_t read(std::uint8_t* into, std::size_t maxBytes) override {
        const std::size_t got = m_file.read(into, maxBytes);
        if (m_progress != nullptr) {
            m_progress->bytesDone.fetch_add(got, std::memory_order_relaxed);
        }
        return got;
    }

private:
    SearchedFile& m_file;
    ProgressCounters* m_progress;
};

// Keeps the file's tally and passes everything on to the printer. Ends the scan when the run
// is cancelled, when the output has failed (no more hits are passed on then), and after the
// first hit when only whether there is one matters.
class GuardedSink : public ChunkHitSink {
public:
    GuardedSink(ChunkHitSink& printer, FileTally& tally, const OutputBuffer& out,
                const std::atomic<bool>* cancelled, bool firstHitEnough)
        : m_printer(printer), m_tally(tally), m_out(out), m_cancelled(cancelled),
          m_firstHitEnough(firstHitEnough) {}

    void begin() override { m_printer.begin(); }
    void piece(std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
        m_tally.bytes += bytes.size();
        m_printer.piece(offset, bytes);
    }
    std::uint64_t yield(std::uint64_t wanted) override {
        if ((m_cancelled != nullptr && m_cancelled->load(std::memory_order_relaxed)) ||
            m_out.failure() || (m_firstHitEnough && m_tally.hits > 0)) {
            return 0;
        }
        return wanted;
    }
    void report(const HitBatch& batch) override {
        if (m_out.failure()) {
            return;
        }
        m_tally.hits += batch.hits.size();
        m_printer.report(batch);
    }
    void finish(bool failed) override { m_printer.finish(failed); }

private:
    ChunkHitSink& m_printer;
    FileTally& m_tally;
    const OutputBuffer& m_out;
    const std::atomic<bool>* m_cancelled;
    bool m_firstHitEnough;
};

} // namespace

FileScanner::FileScanner(const ScanSettings& settings)
    : m_settings(settings), m_scanner(settings.command->chunkSize),
      m_makePrinter(ChoosePrinter(*settings.command, settings.pattern.size(), settings.color)),
      m_firstHitEnough(settings.command->mode == OutputMode::FilesWithMatches ||
                       settings.command->mode == OutputMode::FilesWithoutMatch) {}

FileOutcome FileScanner::scan(const ScanItem& item, OutputBuffer& out,
                              const std::function<void(OutputBuffer&)>& beforeFirstGroup) {
    FileOutcome outcome;
    if (!item.report.empty()) {
        outcome.failed = true;
        outcome.report = item.report;
        return outcome;
    }
    const bool isStandardInput = item.path == "-";
    PrintedFile file;
    file.shownName = isStandardInput ? StandardInputName : item.shownName;
    if (item.withPrefix) {
        file.prefix = file.shownName + (m_settings.command->nullAfterName ? '\0' : ':');
    }
    file.beforeFirstGroup = beforeFirstGroup;
    FileTally tally;
    const std::unique_ptr<ChunkHitSink> printer = m_makePrinter(out, file, tally);
    GuardedSink sink(*printer, tally, out, m_settings.cancelled, m_firstHitEnough);

    SearchedFile input;
    WatchedSource source(input, m_settings.progress);
    const auto fail = [&](const std::string& message) {
        outcome.failed = true;
        outcome.report = file.shownName + ": " + message;
    };
    try {
        if (isStandardInput) {
            input.openStream(m_settings.input);
        } else if (item.folder) {
            item.folder->openFile(input, item.name, item.path);
        } else {
            input.open(item.path);
        }
        if (input.isSameFileAs(m_settings.outputIdentity)) {
            // Reading what we write would never end and would fill the disk.
            fail("input file is also the output");
        } else {
            outcome.searched = true;
            m_scanner.scan(source, m_settings.pattern, m_settings.command->bits, sink);
        }
    } catch (...) {
        const Failure failure = CurrentFailure();
        // Only a folder named without -r gets here: the walk enters every other one.
        fail(failure.number == FailureNumber::PathFileAccessError && !isStandardInput &&
                     !outcome.searched && IsFolder(item.path)
                 ? "is a folder (use -r to search inside it)"
                 : ErrorReportText(failure));
    }
    outcome.hitCount = tally.hits;
    outcome.bytesSearched = tally.bytes;
    return outcome;
}

} // namespace tamrack::cli
