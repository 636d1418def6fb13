#pragma once

#include "file_printers.h"
#include "output_buffer.h"
#include "search/chunked_scan.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tamrack::cli {

// --json prints JSON Lines: one object per event, each on its own line, for programs to read.
//   {"type":"begin","data":{"path":{"text":"a.nes"}}}
//   {"type":"match","data":{"path":{"text":"a.nes"},"offset":1,"bytes":"132435"}}
//   {"type":"end","data":{"path":{"text":"a.nes"},"hits":1,"bytes_searched":8}}
//   {"type":"summary","data":{"files":1,"files_searched":1,"files_failed":0,"files_with_hits":1,
//    "hits":1,"bytes_searched":8}}
// The summary's files add up: every item of the run is either searched to its end or failed
// (one report on the error stream each), and "files" is the two together.
// A name that is not valid UTF-8 cannot be a JSON string, so it is given as
// {"bytes":"<base64 of the name>"} instead of {"text":...}.

// {"text":"..."} or {"bytes":"..."} for a file name.
std::string JsonPath(std::string_view name);
// The standard base64 alphabet, padded with "=".
std::string Base64(std::string_view bytes);

// Prints a file's objects: its begin, its matches and its end (also after a failure: the
// summary counts the file as failed, and the end says how far it got).
class JsonPrinter : public ChunkHitSink {
public:
    JsonPrinter(OutputBuffer& out, std::string path, const FileTally& tally);

    void begin() override;
    void report(const HitBatch& batch) override;
    void finish(bool failed) override;

private:
    OutputBuffer& m_out;
    std::string m_path;
    std::string m_head; // a match object up to the offset's value
    const FileTally& m_tally;
};

struct JsonTotals {
    std::uint64_t filesSearched = 0; // read to their end without a failure
    std::uint64_t filesFailed = 0;   // each failure reported, of a file or of the walk
    std::uint64_t filesWithHits = 0; // of either kind: a failed file may have had hits first
    std::uint64_t hits = 0;
    std::uint64_t bytesSearched = 0;
};
void WriteJsonSummary(OutputBuffer& out, const JsonTotals& totals);

} // namespace tamrack::cli
