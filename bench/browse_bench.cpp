// The browse dialog on a folder of 100,000 files: reading the folder, showing it in the file list,
// and refiltering at one keystroke in the pattern box. Each figure includes laying out the view,
// as a person waits for that too.

#include "browse_dialog/file_list.h"
#include "browse_dialog/folder_list.h"
#include "browse_dialog/posix_file_system_source.h"
#include "shared/posix_io.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int FileCount = 100'000;

// The folder is made once per run; making 100,000 files takes a few seconds.
QString bigFolder() {
    static QTemporaryDir dir;
    static const bool made = [] {
        for (int i = 0; i < FileCount; ++i) {
            // Mixed case and three extensions, so patterns select part of the folder.
            const char* extension = i % 3 == 0 ? "nes" : (i % 3 == 1 ? "BIN" : "txt");
            const QByteArray path = QFile::encodeName(dir.path()) + "/File_" +
                                    QByteArray::number(i * 7919 % FileCount) + "." + extension;
            // Made empty, and closed again at once.
            (void)tamrack::OpenFileForWriting(path.toStdString());
        }
        return true;
    }();
    (void)made;
    return dir.path();
}

void BM_ReadFolderFiles(benchmark::State& state) {
    tamrack::PosixFileSystemSource source;
    for (auto _ : state) {
        auto listing = source.listFolder(bigFolder(), tamrack::EntryKind::Files);
        benchmark::DoNotOptimize(listing);
    }
}
BENCHMARK(BM_ReadFolderFiles)->Unit(benchmark::kMillisecond);

void BM_ReadFolderSubfolders(benchmark::State& state) {
    tamrack::PosixFileSystemSource source;
    for (auto _ : state) {
        auto listing = source.listFolder(bigFolder(), tamrack::EntryKind::Folders);
        benchmark::DoNotOptimize(listing);
    }
}
BENCHMARK(BM_ReadFolderSubfolders)->Unit(benchmark::kMillisecond);

// Opening the folder in the dialog: the folder list and then the file list read it.
void BM_OpenFolderInBothLists(benchmark::State& state) {
    tamrack::PosixFileSystemSource source;
    tamrack::FolderList folders(source);
    tamrack::FileList files(source);
    files.resize(145, 175);
    files.show();
    for (auto _ : state) {
        folders.setPath(bigFolder());
        files.setPath(bigFolder());
        files.doItemsLayout();
        state.PauseTiming();
        folders.setPath(QStringLiteral("/"));
        files.setPath(QStringLiteral("/"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenFolderInBothLists)->Unit(benchmark::kMillisecond);

// One keystroke: the pattern goes from `from` to `to`, the list is filtered and laid out anew.
void refilter(benchmark::State& state, const char* from, const char* to) {
    tamrack::PosixFileSystemSource source;
    tamrack::FileList files(source);
    files.resize(145, 175);
    files.show();
    files.setPath(bigFolder());
    const QString before = QString::fromLatin1(from);
    const QString after = QString::fromLatin1(to);
    for (auto _ : state) {
        files.setPattern(after);
        files.doItemsLayout();
        state.PauseTiming();
        files.setPattern(before);
        state.ResumeTiming();
    }
    files.setPattern(after);
    state.counters["shown"] = files.listCount();
}
BENCHMARK_CAPTURE(refilter, every_file_to_star, "*.*", "*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refilter, narrowing_to_nes, "*.ne", "*.nes")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refilter, one_name, "file_4", "file_42.*")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bigFolder(); // made before the clock starts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
