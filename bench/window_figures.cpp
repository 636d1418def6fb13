// The child measurements of the window benchmark: each drives a real frm on the offscreen
// platform through its controls, as a script would.

#include "window_bench.h"

#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "search/nibble_pattern.h"
#include "tests/support/modal_answerer.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
// psapi.h needs windows.h before it.
#include <psapi.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace tamrack::bench {
namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void result(const std::string& key, double value) {
    std::printf("RESULT %s %.6g\n", key.c_str(), value);
    std::fflush(stdout);
}

#ifdef Q_OS_WIN
PROCESS_MEMORY_COUNTERS memoryCounters() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

// Resident memory now: the working set.
std::uint64_t currentRss() {
    return memoryCounters().WorkingSetSize;
}

// The highest resident memory this process has had.
std::uint64_t peakRss() {
    return memoryCounters().PeakWorkingSetSize;
}
#else
// Resident memory now, from /proc.
std::uint64_t currentRss() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

// The highest resident memory this process has had.
std::uint64_t peakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}
#endif

void drainEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A 5 ms timer that notes when it fired and how many rows the list showed at that moment.
class TickRecorder {
public:
    explicit TickRecorder(const FoundListModel& list) : m_list(list) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_ticks.push_back({Clock::now(), m_list.rowCount()});
        });
        m_timer.start();
    }

    // The longest time between two ticks, or between either end of [from, to] and the tick
    // nearest it: the longest any event waited for the window.
    double longestGapMs(Clock::time_point from, Clock::time_point to) const {
        double longest = 0;
        Clock::time_point last = from;
        for (const auto& tick : m_ticks) {
            if (tick.when <= from || tick.when > to) {
                continue;
            }
            longest = std::max(longest, msBetween(last, tick.when));
            last = tick.when;
        }
        return std::max(longest, msBetween(last, to));
    }

    // How many ticks in [from, to] saw a list longer than the tick before but shorter than
    // `finalRows`: the list grew while the search ran.
    int growthsBefore(Clock::time_point from, Clock::time_point to, int finalRows) const {
        int growths = 0;
        int previous = 0;
        for (const auto& tick : m_ticks) {
            if (tick.when <= from || tick.when > to) {
                continue;
            }
            if (tick.rows > previous && tick.rows < finalRows) {
                ++growths;
            }
            previous = tick.rows;
        }
        return growths;
    }

    // Time from `from` to the first tick that saw a row, or -1.
    double firstRowsMs(Clock::time_point from) const {
        for (const auto& tick : m_ticks) {
            if (tick.when > from && tick.rows > 0) {
                return msBetween(from, tick.when);
            }
        }
        return -1;
    }

private:
    struct Tick {
        Clock::time_point when;
        int rows;
    };
    const FoundListModel& m_list;
    QTimer m_timer;
    std::vector<Tick> m_ticks;
};

// One frm with its settings in a folder of its own, shown on the offscreen screen.
class Window {
public:
    Window() : m_window(m_settings.path()) {
        m_window.show();
        drainEvents();
    }

    frm& window() { return m_window; }
    FoundListModel& list() { return m_window.foundList(); }
    QListView& view() { return *m_window.findChild<QListView*>(QStringLiteral("lstFound")); }

    // Types the path and the pattern, clicks Search and waits until the window is idle and has
    // drawn what the search found. Returns the click and the end of that wait.
    std::pair<Clock::time_point, Clock::time_point> search(const QString& path,
                                                           const QString& pattern) {
        m_window.findChild<QLineEdit*>(QStringLiteral("txtPath"))->setText(path);
        m_window.findChild<QLineEdit*>(QStringLiteral("txtSearch"))->setText(pattern);
        auto* button = m_window.findChild<QPushButton*>(QStringLiteral("cmdSearch"));
        drainEvents();
        const auto clicked = Clock::now();
        button->click();
        drainEvents();
        return {clicked, Clock::now()};
    }

    void clearList() {
        m_window.findChild<QPushButton*>(QStringLiteral("cmdClear"))->click();
        drainEvents();
    }

private:
    QTemporaryDir m_settings;
    frm m_window;
};

// What the window's search is measured against: the command-line scanner counting the hits of
// the same file, as a whole process (start, read, scan, exit).
std::pair<double, std::uint64_t> scanProgram(const QString& path, const char* typed) {
    QProcess scan;
    const auto start = Clock::now();
    scan.start(QStringLiteral(TAMRACK_SCAN_PROGRAM),
               {QStringLiteral("--count"), QString::fromLatin1(typed), path});
    if (!scan.waitForFinished(-1) || scan.exitStatus() != QProcess::NormalExit ||
        scan.exitCode() > 1) {
        std::fprintf(stderr, "tamrack-scan failed: %s\n", scan.readAllStandardError().constData());
        return {-1, 0};
    }
    const double ms = msBetween(start, Clock::now());
    return {ms, scan.readAllStandardOutput().trimmed().toULongLong()};
}

// 1 and 3. Search over the cached 2 GiB file against tamrack-scan on it, in pairs.
int searchFigure(const QString& folder, int runs) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(RandomFileName));
    Window window;
    TickRecorder ticks(window.list());
    struct Case {
        const char* label;
        const char* typed;
    };
    // The first gigabyte a process maps costs far more than later ones; neither side pays it.
    scanProgram(path, "7A3C");
    window.search(path, QStringLiteral("7A3C"));
    window.clearList();
    for (const Case& c : {Case{"L4", "7A3C"}, Case{"L2", "7A"}, Case{"L8", "7A3C9E15"}}) {
        for (int run = 0; run < runs; ++run) {
            const auto [referenceMs, hits] = scanProgram(path, c.typed);
            const auto [clicked, idle] = window.search(path, QString::fromLatin1(c.typed));
            const double windowMs = msBetween(clicked, idle);
            if (static_cast<std::uint64_t>(window.list().rowCount()) != hits) {
                std::fprintf(stderr, "search %s: the window listed %d rows, the scan found %llu\n",
                             c.typed, window.list().rowCount(),
                             static_cast<unsigned long long>(hits));
                return 1;
            }
            const std::string key = std::string("search/") + c.label;
            result(key + "/reference_ms", referenceMs);
            result(key + "/window_ms", windowMs);
            result(key + "/ratio", windowMs / referenceMs);
            result(key + "/gap_ms", ticks.longestGapMs(clicked, idle));
            result(key + "/hits", static_cast<double>(hits));
            window.clearList();
        }
    }
    return 0;
}

// 4. Ten million hits: memory per hit, scrolling to the end, rows appearing during the scan.
int listFigure(const QString& folder) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(ZerosFileName));
    Window window;
    TickRecorder ticks(window.list());
    const std::uint64_t baseline = currentRss();
    const auto [clicked, idle] = window.search(path, QStringLiteral("0"));
    const int rows = window.list().rowCount();
    const QString last = window.list().lineAt(rows - 1);
    if (static_cast<std::uint64_t>(rows) != ListHits || last != QStringLiteral("98967F-  00")) {
        std::fprintf(stderr, "list: %d rows, last line \"%s\"\n", rows, qPrintable(last));
        return 1;
    }
    const auto scrollStart = Clock::now();
    window.view().scrollToBottom();
    drainEvents();
    const double scrollMs = msBetween(scrollStart, Clock::now());
    // The whole last row is inside the viewport, and hit testing finds it there.
    const QModelIndex lastIndex = window.list().index(rows - 1);
    const QRect lastRect = window.view().visualRect(lastIndex);
    const bool lastShown = window.view().viewport()->rect().contains(lastRect) &&
                           window.view().indexAt(lastRect.center()) == lastIndex;
    // The file is read through a small buffer, so the growth is the list's own.
    const double bytesPerHit =
        (static_cast<double>(peakRss()) - static_cast<double>(baseline)) / double(ListHits);
    result("list/bytes_per_hit", bytesPerHit);
    result("list/search_ms", msBetween(clicked, idle));
    result("list/gap_ms", ticks.longestGapMs(clicked, idle));
    result("list/first_rows_ms", ticks.firstRowsMs(clicked));
    result("list/growths", ticks.growthsBefore(clicked, idle, rows));
    result("list/scroll_ms", scrollMs);
    result("list/last_row_shown", lastShown ? 1 : 0);
    return 0;
}

// 4, the row limit: the error report names it and every line listed before it stays.
int fullListFigure(const QString& folder) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(ZerosFileName));
    Window window;
    // Answers the error report with OK, noting its text.
    const testing::ModalAnswerer boxes;
    window.list().setMaxRowsForTesting(FullListRows);
    window.search(path, QStringLiteral("0"));
    const int rows = window.list().rowCount();
    const QStringList texts = boxes.texts();
    const bool reported = texts.size() == 1 && texts[0] == QStringLiteral("Error 9- List is full");
    const bool kept = static_cast<std::uint64_t>(rows) == FullListRows &&
                      window.list().lineAt(0) == QStringLiteral("0-  00") &&
                      window.list().lineAt(rows - 1) == QStringLiteral("4C4B3F-  00");
    const bool idle =
        window.window().findChild<QPushButton*>(QStringLiteral("cmdSearch"))->isEnabled();
    if (!reported) {
        std::fprintf(stderr, "full list: %lld boxes, first \"%s\"\n",
                     static_cast<long long>(texts.size()),
                     texts.empty() ? "" : qPrintable(texts[0]));
    }
    result("full/reported", reported ? 1 : 0);
    result("full/lines_kept", kept && idle ? 1 : 0);
    return 0;
}

// 2. The 6 GiB sparse file: every planted hit listed with its right offset, in little time and
// memory.
int bigFileFigure(const QString& folder) {
    const QString path = QDir(folder).filePath(QString::fromLatin1(SparseFileName));
    Window window;
    TickRecorder ticks(window.list());
    const std::uint64_t before = currentRss();
    const std::uint64_t peakBefore = peakRss();
    const auto [clicked, idle] = window.search(path, QString::fromLatin1(SparsePattern));
    const std::uint64_t after = currentRss();
    int right = 0;
    const int rows = window.list().rowCount();
    for (int row = 0; row < rows && row < static_cast<int>(std::size(PlantedHits)); ++row) {
        const QString line = window.list().lineAt(row);
        if (line == QString::fromLatin1(PlantedHits[row].line)) {
            ++right;
        } else {
            std::fprintf(stderr, "sparse row %d: \"%s\", wanted \"%s\"\n", row, qPrintable(line),
                         PlantedHits[row].line);
        }
    }
    if (rows != static_cast<int>(std::size(PlantedHits))) {
        std::fprintf(stderr, "sparse: %d rows, wanted %zu\n", rows, std::size(PlantedHits));
        right = 0;
    }
    result("big/lines_right", right);
    result("big/lines_wanted", static_cast<double>(std::size(PlantedHits)));
    result("big/search_ms", msBetween(clicked, idle));
    result("big/gap_ms", ticks.longestGapMs(clicked, idle));
    result("big/peak_gib", static_cast<double>(peakRss()) / double(1 << 30));
    // The window's idle size: what it had drawn and allocated before the click, at its highest.
    const double idleSize = static_cast<double>(std::max(before, peakBefore));
    result("big/peak_over_idle_mib", (static_cast<double>(peakRss()) - idleSize) / double(1 << 20));
    result("big/kept_after_mib",
           (static_cast<double>(after) - static_cast<double>(before)) / double(1 << 20));
    return 0;
}

} // namespace

int RunChild(const QString& which, const QString& folder, int runs) {
    if (which == QStringLiteral("search")) {
        return searchFigure(folder, runs);
    }
    if (which == QStringLiteral("list")) {
        return listFigure(folder);
    }
    if (which == QStringLiteral("full")) {
        return fullListFigure(folder);
    }
    if (which == QStringLiteral("big")) {
        return bigFileFigure(folder);
    }
    std::fprintf(stderr, "unknown child %s\n", qPrintable(which));
    return 2;
}

} // namespace tamrack::bench
