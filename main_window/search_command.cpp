#include "search_command.h"

#include "event_pacer.h"
#include "found_list_model.h"
#include "search/chunked_scan.h"
#include "search_view.h"
#include "shared/failure.h"
#include "shared/searched_file.h"
#include "shared/ui/path_text.h"
#include "window_scan_sink.h"

#include <exception>
#include <string>
#include <string_view>

namespace tamrack {

namespace {

std::u16string_view utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

} // namespace

SearchCommand::SearchCommand(SearchView& view, FoundListModel& list, std::int16_t& searching)
    : m_view(view), m_list(list), m_searching(searching) {}

void SearchCommand::run() {
    m_searching = 1;
    const QString typed = m_view.searchText();
    if (typed.isEmpty()) {
        m_view.tell(QStringLiteral("Enter data to find first!"));
        return;
    }
    const NormalizedPattern pattern = NormalizePattern(utf16(typed));
    m_view.setSearchText(QString::fromStdU16String(pattern.text));
    try {
        searchFile(pattern.values);
    } catch (...) {
        errorReport(CurrentFailure());
    }
}

// Steps from the file's length on; every failure is thrown to run()'s report.
void SearchCommand::searchFile(const NibblePattern& pattern) {
    const std::string path = PathToBytes(m_view.fileName()).toStdString();
    // The first check asks for the length by name, without opening the file, so a missing file
    // fails here with the failure of that query. The answer itself is not used: the length that
    // bounds the read is the one the file has when it is opened, just below.
    SearchedFile::LengthByName(path);
    SearchedFile file;
    file.open(path);
    if (file.isEmpty()) {
        file.close();
        if (m_view.ask(QStringLiteral("File not found, or zero byte file.\rDelete it?"))) {
            SearchedFile::DeleteEmptyFile(path);
        }
        return;
    }
    // A file that reports length 0 and still holds bytes (/proc) has its length only once it
    // has been read to its end: the scan itself then finds whatever it holds.
    if (file.length() != 0 && file.length() < pattern.size()) {
        m_view.tell(QStringLiteral("File is too small!"));
        file.close();
        return;
    }
    // The file is read piece by piece and each piece scanned as it arrives, so hits appear at
    // once and memory stays the same whatever the file's size. The busy state comes first: the
    // whole read happens during the scan, and Stop ends both.
    m_view.enterBusyState();
    const BitChoice bits = m_view.bitChoice();
    EventPacer pacer([this] { m_view.runEvents(); });
    m_list.beginSearch(path, bits, pattern.size());
    WindowScanSink sink(m_searching, m_list, pattern.size(), pacer);
    std::exception_ptr readFailure;
    try {
        ScanChunks(file, pattern, bits, DefaultChunkSize, sink);
    } catch (...) {
        readFailure = std::current_exception();
    }
    // However the scan ended, the lines it found stay listed, those before a failure too.
    sink.publishRows();
    // The list's failure came first: a read that failed was made after it.
    ThrowIfFailed(sink.failure());
    if (readFailure) {
        std::rethrow_exception(readFailure);
    }
    file.close();
    m_view.enterIdleState();
    m_searching = 0;
}

void SearchCommand::errorReport(const Failure& failure) {
    if (!m_view.isClosing()) {
        m_view.tell(QString::fromStdString(ErrorReportText(failure)));
    }
    m_view.enterIdleState();
    m_searching = 0;
}

} // namespace tamrack
