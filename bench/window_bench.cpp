// The main window's speed and scale, each figure next to its target:
//   search  a Search over a cached 2 GiB pseudo-random file, click to idle, against
//           tamrack-scan --count on the same file (a whole process), run by run; and the
//           longest wait of a 5 ms timer meanwhile
//   list    ten million hits (10,000,000 zero bytes, pattern "0") in a fresh process: resident
//           memory per hit beyond the file's buffer, scrolling to the end, rows appearing while
//           the scan runs; and a search that runs out of rows
//   big     a 6 GiB sparse file with hits planted above 4 GiB: every offset listed right, the
//           time, the memory above the idle window
// Usage: window_bench [--runs N] [--skip-big] [--search-gib N]. bench/run_window_bench.sh builds
// and runs it; bench/run_windows_figures.sh runs its Windows build under Wine, with a 1 GiB file.

#include "window_bench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <filesystem>
#include <fstream>
#include <windows.h>
#else
#include "shared/posix_io.h"

#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tamrack::bench {
namespace {

constexpr std::uint64_t Seed = 0x5EED'7A3C'9E15'0042;

// The size of the searched file: RandomFileBytes unless --search-gib says otherwise.
std::uint64_t g_randomFileBytes = RandomFileBytes;

#ifdef Q_OS_WIN
// The same files through the standard library: the bench's own files, made once, need none of
// the POSIX side's care.
class FileDescriptor {
public:
    explicit FileDescriptor(const QString& path)
        : m_out(std::filesystem::path(path.toStdWString()),
                std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) {}
    bool isOpen() const { return m_out.is_open(); }
    std::fstream& get() { return m_out; }
    // True when something failed, as the POSIX side's close returns a failure.
    bool close() {
        m_out.close();
        return !m_out;
    }

private:
    std::fstream m_out;
};

bool writeAt(std::fstream& file, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

FileDescriptor createFile(const QString& path) {
    return FileDescriptor(path);
}

void readOnce(const QString& path) {
    std::ifstream in(std::filesystem::path(path.toStdWString()), std::ios::binary);
    std::vector<char> block(std::size_t{8} << 20);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    }
}

bool setLength(FileDescriptor& file, const QString& path, std::uint64_t length) {
    file.get().flush();
    std::error_code error;
    std::filesystem::resize_file(std::filesystem::path(path.toStdWString()), length, error);
    return !error;
}
#else
// Writes `size` bytes at `offset`.
bool writeAt(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0 &&
           !WriteAll(fd, std::string_view(reinterpret_cast<const char*>(data), size));
}

FileDescriptor createFile(const QString& path) {
    return std::move(OpenFileForWriting(QFile::encodeName(path).toStdString()).descriptor);
}

// Reads a file once so that the searches find it in the page cache.
void readOnce(const QString& path) {
    const OpenedFile file = OpenRegularFileForReading(QFile::encodeName(path).toStdString());
    std::vector<char> block(std::size_t{8} << 20);
    while (!file.failure &&
           ReadSome(file.descriptor.get(), block.data(), block.size()).byteCount > 0) {
    }
}

bool setLength(FileDescriptor& file, const QString&, std::uint64_t length) {
    return ::ftruncate(file.get(), static_cast<off_t>(length)) == 0;
}
#endif

// RandomFileBytes of splitmix64 output from a fixed seed.
bool makeRandomFile(const QString& path) {
    FileDescriptor file = createFile(path);
    if (!file.isOpen()) {
        return false;
    }
    std::vector<std::uint8_t> block(std::size_t{8} << 20);
    std::uint64_t state = Seed;
    bool ok = true;
    for (std::uint64_t at = 0; ok && at < g_randomFileBytes; at += block.size()) {
        for (std::size_t i = 0; i < block.size(); i += 8) {
            std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            z ^= z >> 31;
            std::memcpy(block.data() + i, &z, 8);
        }
        ok = writeAt(file.get(), block.data(), block.size(), at);
    }
    return !file.close() && ok;
}

bool makeZerosFile(const QString& path) {
    FileDescriptor file = createFile(path);
    const std::vector<std::uint8_t> zeros(ListHits, 0);
    const bool ok = file.isOpen() && writeAt(file.get(), zeros.data(), zeros.size(), 0);
    return file.isOpen() && !file.close() && ok;
}

bool makeSparseFile(const QString& path) {
    FileDescriptor file = createFile(path);
    if (!file.isOpen()) {
        return false;
    }
    bool ok = setLength(file, path, SparseFileBytes);
    for (const PlantedHit& hit : PlantedHits) {
        ok = ok && writeAt(file.get(), hit.bytes, 2, hit.offset);
    }
    return !file.close() && ok;
}

using Results = std::map<std::string, std::vector<double>>;

// Runs this program as a child and gathers its RESULT lines.
bool runChild(const char* self, const char* which, const QString& folder, int runs,
              Results& results) {
#ifdef Q_OS_WIN
    const char quote = '"';
    const auto popen = ::_popen;
    const auto pclose = ::_pclose;
#else
    const char quote = '\'';
    const auto popen = ::popen;
    const auto pclose = ::pclose;
#endif
    const std::string command = quote + std::string(self) + quote + " --child " + which +
                                " --dir " + quote + folder.toStdString() + quote + " --runs " +
                                std::to_string(runs);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        char key[256];
        double value = 0;
        if (std::sscanf(line, "RESULT %255s %lf", key, &value) == 2) {
            results[key].push_back(value);
        }
    }
    const int status = pclose(pipe);
    if (status != 0) {
        std::fprintf(stderr, "child %s failed (status %d)\n", which, status);
    }
    return status == 0;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

class Table {
public:
    explicit Table(const Results& results) : m_results(results) {}

    // A figure that must stay at or under `target`.
    void atMost(const std::string& label, const std::string& key, double target, const char* unit) {
        const double value = median(valuesOf(key));
        row(label, value, unit, "<= ", target, value >= 0 && value <= target);
    }
    // A figure that must reach at least `target`.
    void atLeast(const std::string& label, const std::string& key, double target,
                 const char* unit) {
        const double value = median(valuesOf(key));
        row(label, value, unit, ">= ", target, value >= target);
    }
    void note(const std::string& label, const std::string& key, const char* unit) {
        std::printf("  %-50s %11.4g %-5s\n", label.c_str(), median(valuesOf(key)), unit);
    }
    bool allMet() const { return m_allMet; }

private:
    std::vector<double> valuesOf(const std::string& key) const {
        const auto found = m_results.find(key);
        return found == m_results.end() ? std::vector<double>{} : found->second;
    }
    void row(const std::string& label, double value, const char* unit, const char* relation,
             double target, bool met) {
        std::printf("%-52s %11.4g %-5s %3s%-8.4g %7.2f  %s\n", label.c_str(), value, unit, relation,
                    target, target != 0 ? value / target : 0.0, met ? "yes" : "NO");
        m_allMet = m_allMet && met;
    }

    const Results& m_results;
    bool m_allMet = true;
};

void printTable(const Results& results, int runs, bool big) {
    Table table(results);
    std::printf("\nmedians of %d runs; ratio = measured / target\n", runs);
    std::printf("%-52s %17s %11s %7s  met\n", "figure", "measured", "target", "ratio");
    for (const char* label : {"L4", "L2", "L8"}) {
        const std::string key = std::string("search/") + label;
        const std::string name =
            "Search " + std::to_string(g_randomFileBytes >> 30) + " GiB " + label;
        // The target is the pattern of length 4; the others show what storing many hits costs.
        if (label == std::string("L4")) {
            table.atMost("1. " + name + ", click to idle / tamrack-scan --count", key + "/ratio",
                         1.05, "x");
        } else {
            table.note("   " + name + ", click to idle / tamrack-scan --count", key + "/ratio",
                       "x");
        }
        table.note(std::string("   window, click to idle"), key + "/window_ms", "ms");
        table.note(std::string("   tamrack-scan --count, whole process"), key + "/reference_ms",
                   "ms");
        table.note(std::string("   hits"), key + "/hits", "");
        table.atMost("3. " + name + ", longest 5 ms timer gap", key + "/gap_ms", 20.0, "ms");
    }
    table.atMost("4. 10M hits, memory per hit (L=1)", "list/bytes_per_hit", 17.0, "B");
    table.atMost("4. 10M hits, scrollToBottom + events", "list/scroll_ms", 100.0, "ms");
    table.atLeast("4. 10M hits, last row shown after the scroll", "list/last_row_shown", 1, "");
    table.atLeast("4. 10M hits, list grew while the scan ran", "list/growths", 1, "times");
    table.note("   first rows shown after the click", "list/first_rows_ms", "ms");
    table.note("   search, click to idle", "list/search_ms", "ms");
    table.atMost("4. 10M hits, longest 5 ms timer gap", "list/gap_ms", 20.0, "ms");
    table.atLeast("4. row limit: \"Error 9- List is full\" shown", "full/reported", 1, "");
    table.atLeast("4. row limit: every line listed before it stays", "full/lines_kept", 1, "");
    if (big) {
        table.atLeast("2. 6 GiB sparse file, lines shown right", "big/lines_right",
                      median(results.count("big/lines_wanted") != 0 ? results.at("big/lines_wanted")
                                                                    : std::vector<double>{1}),
                      "lines");
        table.atMost("2. 6 GiB sparse file, click to idle", "big/search_ms", 3000.0, "ms");
        table.atMost("2. 6 GiB sparse file, peak memory above idle", "big/peak_over_idle_mib", 64.0,
                     "MiB");
        table.note("   resident memory kept after the search", "big/kept_after_mib", "MiB");
        table.atMost("3. 6 GiB sparse file, longest 5 ms timer gap", "big/gap_ms", 20.0, "ms");
    }
    std::printf("%s\n", table.allMet() ? "every target met" : "some targets missed");
}

int runParent(const char* self, int runs, bool big) {
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QDir dir(folder.path());
    std::fprintf(stderr, "making the files in %s\n", qPrintable(folder.path()));
    if (!makeRandomFile(dir.filePath(QString::fromLatin1(RandomFileName))) ||
        !makeZerosFile(dir.filePath(QString::fromLatin1(ZerosFileName)))) {
        std::fprintf(stderr, "could not write the files\n");
        return 1;
    }
    readOnce(dir.filePath(QString::fromLatin1(RandomFileName)));
    Results results;
    bool ok = runChild(self, "search", folder.path(), runs, results);
    for (int run = 0; run < runs; ++run) {
        ok = runChild(self, "list", folder.path(), 1, results) && ok;
    }
    ok = runChild(self, "full", folder.path(), 1, results) && ok;
    if (big) {
        const QString sparse = dir.filePath(QString::fromLatin1(SparseFileName));
        ok = makeSparseFile(sparse) && runChild(self, "big", folder.path(), 1, results) && ok;
        QFile::remove(sparse); // its cached pages of holes go with it
    }
    printTable(results, runs, big);
    return ok ? 0 : 1;
}

} // namespace
} // namespace tamrack::bench

int main(int argc, char** argv) {
    int runs = 5;
    bool big = true;
    QString child;
    QString folder;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--skip-big") {
            big = false;
        } else if (arg == "--search-gib" && i + 1 < argc) {
            tamrack::bench::g_randomFileBytes = std::uint64_t(std::max(1, std::atoi(argv[++i])))
                                                << 30;
        } else if (arg == "--child" && i + 1 < argc) {
            child = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--dir" && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--skip-big] [--search-gib N]\n", argv[0]);
            return 2;
        }
    }
    if (child.isEmpty()) {
        // The children are this very program, wherever it was started from.
        char self[4096] = {};
#ifdef Q_OS_WIN
        if (GetModuleFileNameA(nullptr, self, sizeof self - 1) == 0) {
#else
        if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
#endif
            std::strncpy(self, argv[0], sizeof self - 1);
        }
        return tamrack::bench::runParent(self, runs, big);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return tamrack::bench::RunChild(child, folder, runs);
}
