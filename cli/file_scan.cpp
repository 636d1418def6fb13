#include "file_scan.h"

#include "context_printer.h"
#include "hit_printer.h"
#include "json_printer.h"

#include "shared/failure.h"
#include "shared/searched_file.h"

#include <optional>

namespace tamrack::cli {

namespace {

constexpr const char* StandardInputName = "(standard input)";

// The searched file as the scan reads it, counted for the progress display and shown to the
// context printer piece by piece. The bytes still come from SearchedFile alone.
class WatchedSource : public ByteSource {
public:
    WatchedSource(SearchedFile& file, ProgressCounters* progress, ContextPrinter* context)
        : m_file(file), m_progress(progress), m_context(context) {}

    std::size_t read(std::uint8_t* into, std::size_t maxBytes) override {
        const std::size_t got = m_file.read(into, maxBytes);
        if (m_progress != nullptr) {
            m_progress->bytesDone.fetch_add(got, std::memory_order_relaxed);
        }
        if (m_context != nullptr && got > 0) {
            m_context->onBytes(m_offset, std::span(into, got));
        }
        m_offset += got;
        return got;
    }
    bool canReadAhead() const override { return m_file.canReadAhead(); }
    void readAhead(std::uint8_t* into, std::size_t maxBytes) override {
        m_file.readAhead(into, maxBytes);
    }
    void dropReadAhead() noexcept override { m_file.dropReadAhead(); }
    std::uint64_t bytesRead() const { return m_offset; }

private:
    SearchedFile& m_file;
    ProgressCounters* m_progress;
    ContextPrinter* m_context;
    std::uint64_t m_offset = 0;
};

// Counts the hits and passes them on (to nobody when only the count matters). Ends the scan
// when the run is cancelled, when the output has failed (nothing more is passed on then), and
// after the first hit when only whether there is one matters.
class GuardedSink : public ChunkHitSink {
public:
    GuardedSink(ChunkHitSink* printer, const OutputBuffer& out, const std::atomic<bool>* cancelled,
                bool firstHitEnough)
        : m_printer(printer), m_out(out), m_cancelled(cancelled), m_firstHitEnough(firstHitEnough) {
    }

    std::uint64_t yield(std::uint64_t wanted) override {
        if ((m_cancelled != nullptr && m_cancelled->load(std::memory_order_relaxed)) ||
            m_out.failure() || (m_firstHitEnough && m_hitCount > 0)) {
            return 0;
        }
        return wanted;
    }
    void report(const HitBatch& batch) override {
        if (m_out.failure()) {
            return;
        }
        m_hitCount += batch.hits.size();
        if (m_printer != nullptr) {
            m_printer->report(batch);
        }
    }
    std::uint64_t hitCount() const { return m_hitCount; }

private:
    ChunkHitSink* m_printer;
    const OutputBuffer& m_out;
    const std::atomic<bool>* m_cancelled;
    bool m_firstHitEnough;
    std::uint64_t m_hitCount = 0;
};

} // namespace

FileScanner::FileScanner(const ScanSettings& settings)
    : m_settings(settings), m_scanner(settings.command->chunkSize) {}

FileOutcome FileScanner::scan(const ScanItem& item, OutputBuffer& out,
                              const std::function<void(OutputBuffer&)>& beforeFirstGroup) {
    FileOutcome outcome;
    ProgressCounters* const progress = m_settings.progress;
    if (!item.report.empty()) {
        outcome.failed = true;
        outcome.report = item.report;
        return outcome;
    }
    const CommandLine& command = *m_settings.command;
    const bool isStandardInput = item.path == "-";
    const std::string shownName = isStandardInput ? StandardInputName : item.shownName;
    const char afterName = command.nullAfterName ? '\0' : ':';
    const std::string prefix = item.withPrefix ? shownName + afterName : std::string();
    const std::size_t runLength = m_settings.pattern.size();
    const std::string jsonPath =
        command.mode == OutputMode::Json ? JsonPath(shownName) : std::string();

    std::optional<HitPrinter> lines;
    std::optional<ContextPrinter> context;
    std::optional<JsonHitPrinter> json;
    ChunkHitSink* printer = nullptr;
    if (command.mode == OutputMode::Lines && command.showContext) {
        printer =
            &context.emplace(out, ContextPrinter::Settings{prefix, runLength, command.contextBefore,
                                                           command.contextAfter, m_settings.color,
                                                           beforeFirstGroup});
    } else if (command.mode == OutputMode::Lines) {
        printer = &lines.emplace(out, prefix, runLength);
    } else if (command.mode == OutputMode::Json) {
        printer = &json.emplace(out, jsonPath);
    }
    const bool firstHitEnough = command.mode == OutputMode::FilesWithMatches ||
                                command.mode == OutputMode::FilesWithoutMatch;
    GuardedSink sink(printer, out, m_settings.cancelled, firstHitEnough);

    SearchedFile input;
    WatchedSource source(input, progress, context ? &*context : nullptr);
    bool begun = false;
    const auto fail = [&](const std::string& message) {
        outcome.failed = true;
        outcome.report = shownName + ": " + message;
    };
    try {
        if (isStandardInput) {
            input.openStream(m_settings.input);
        } else if (item.folder) {
            item.folder->openFile(input, item.name, item.path);
        } else {
            input.open(item.path);
            if (m_settings.readAhead) {
                input.setReadAheadThread(&m_readAhead);
            }
        }
        if (input.isSameFileAs(m_settings.outputIdentity)) {
            // Reading what we write would never end and would fill the disk.
            fail("input file is also the output");
        } else {
            outcome.searched = true;
            if (command.mode == OutputMode::Json) {
                WriteJsonBegin(out, jsonPath);
                begun = true;
            }
            m_scanner.scan(source, m_settings.pattern, command.bits, sink);
            if (context) {
                context->finish();
            }
        }
    } catch (...) {
        const Failure failure = CurrentFailure();
        // Only a folder named without -r gets here: the walk enters every other one.
        fail(failure.number == FailureNumber::PathFileAccessError && !isStandardInput &&
                     !outcome.searched && IsFolder(item.path)
                 ? "is a folder (use -r to search inside it)"
                 : ErrorReportText(failure));
    }
    outcome.hitCount = sink.hitCount();
    outcome.bytesSearched = source.bytesRead();
    switch (command.mode) {
    case OutputMode::Lines:
        break;
    case OutputMode::Count:
        // A file that failed gets no count: it would look like a complete one.
        if (!outcome.failed) {
            out.append(prefix + std::to_string(outcome.hitCount) + "\n");
        }
        break;
    case OutputMode::FilesWithMatches:
        if (outcome.hitCount > 0) {
            out.append(shownName + (command.nullAfterName ? '\0' : '\n'));
        }
        break;
    case OutputMode::FilesWithoutMatch:
        if (outcome.searched && !outcome.failed && outcome.hitCount == 0) {
            out.append(shownName + (command.nullAfterName ? '\0' : '\n'));
        }
        break;
    case OutputMode::Json:
        if (begun) {
            WriteJsonEnd(out, jsonPath, outcome.hitCount, outcome.bytesSearched);
        }
        break;
    }
    return outcome;
}

} // namespace tamrack::cli
