// Faults met by the real Search command: a file that changes or fails under the read, too little
// memory for the buffer or the list, a full list and a file that grows while it is read. Every
// case ends in the error report (or a complete search of what was there at open), a window that
// is idle and a Search that works again.

#include "fault_test_support.h"
#include "main_window/found_list_model.h"
#include "main_window/frm.h"
#include "shared/failure.h"
#include "shared/searched_file.h"
#include "tests/support/window_test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using tamrack::frm;
using tamrack::SearchedFile;
using namespace tamrack::testing;

namespace {

// What the read fault hook does to the file just before the first read.
enum class Fault {
    TruncateToEmpty,
    TruncateToHalf,
    Delete,
    ReplaceByRename,
    IoErrorAtStart,
    DeviceGoneAtStart,
    NoMemoryAtStart,
    IoErrorPartWay,
};

// The address space this process has now plus `headroom` bytes: a limit that lets the process
// go on with small allocations but refuses a large buffer, also in a sanitizer build whose
// shadow memory takes terabytes of address space.
rlim_t addressSpaceWithHeadroom(rlim_t headroom) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        qFatal("cannot read /proc/self/status");
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            const QByteArray kib = line.mid(7).trimmed().split(' ').value(0);
            return static_cast<rlim_t>(kib.toULongLong()) * 1024 + headroom;
        }
    }
    qFatal("no VmSize in /proc/self/status");
}

// Lowers the soft address-space limit for the lifetime of the object.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom) {
        getrlimit(RLIMIT_AS, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = addressSpaceWithHeadroom(headroom);
        if (setrlimit(RLIMIT_AS, &lowered) != 0) {
            qFatal("setrlimit failed: errno %d", errno);
        }
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &m_saved); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    rlimit m_saved{};
};

// A folder for files too large to write: on tmpfs, a sparse file's holes read as zeros without
// taking memory or disk. A /dev/shm that this user may not write to (a chroot that binds the
// host's /dev without its mounts, some containers) is passed over for the temporary folder.
QString largeFileFolder() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class FrmFaultsTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    // Every fault here ends a scan that ran, whose flag is then down too.
    void verifyIdle() {
        WindowFixture::verifyIdle();
        QCOMPARE(window().Searching, 0);
    }

    // After any fault, a plain search on a sound file lists its hit below what is there.
    void verifySearchWorksAgain() {
        const int before = window().foundList().rowCount();
        ModalAnswerer boxes;
        search(writeFile(filePath("sound.bin"), QByteArray::fromHex("00A1B2")), "12");
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(window().foundList().rowCount(), before + 1);
        QCOMPARE(window().foundList().lineAt(before), QStringLiteral("1-  A1B2"));
        verifyIdle();
    }

private slots:
    void init() { openWindow(); }
    void cleanup() {
        SearchedFile::SetReadFaultHookForTesting({});
        closeWindow();
    }

    void faultsUnderTheRead_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // empty: the search completes without a box
        // The lines listed at the end; -1: one for every byte read before the fault.
        QTest::addColumn<int>("lines");
        QTest::newRow("truncated-to-empty")
            << Fault::TruncateToEmpty << "Error 62- Input past end of file" << 0;
        // The half that is still there is searched and stays listed; the missing half fails.
        QTest::newRow("truncated-to-half")
            << Fault::TruncateToHalf << "Error 62- Input past end of file" << 2048;
        // The open file stays readable on POSIX: what was there at open is searched whole.
        QTest::newRow("deleted") << Fault::Delete << "" << 4096;
        QTest::newRow("replaced-by-rename") << Fault::ReplaceByRename << "" << 4096;
        QTest::newRow("io-error") << Fault::IoErrorAtStart << "Error 57- Device I/O error" << 0;
        QTest::newRow("device-gone")
            << Fault::DeviceGoneAtStart << "Error 68- Device unavailable" << 0;
        QTest::newRow("no-memory-in-read")
            << Fault::NoMemoryAtStart << "Error 7- Out of memory" << 0;
        QTest::newRow("io-error-part-way")
            << Fault::IoErrorPartWay << "Error 57- Device I/O error" << -1;
    }

    void faultsUnderTheRead() {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(int, lines);
        QString path = filePath("data.bin");
        // Large enough to be read in several pieces when the fault comes part way.
        const int length = fault == Fault::IoErrorPartWay ? 4 << 20 : 4096;
        writeFile(path, QByteArray(length, '\x10'));
        const QByteArray native = QFile::encodeName(path);
        const QByteArray replacement = QByteArray(4096, '\x21');
        QList<std::uint64_t> readOffsets;
        SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t byteOffset) -> int {
            readOffsets << byteOffset;
            if (byteOffset != 0) {
                return fault == Fault::IoErrorPartWay && byteOffset >= (2u << 20) ? EIO : 0;
            }
            switch (fault) {
            case Fault::TruncateToEmpty:
                return ::truncate(native.constData(), 0) == 0 ? 0 : EBADF;
            case Fault::TruncateToHalf:
                return ::truncate(native.constData(), 2048) == 0 ? 0 : EBADF;
            case Fault::Delete:
                return ::unlink(native.constData()) == 0 ? 0 : EBADF;
            case Fault::ReplaceByRename:
                writeFile(path + ".new", replacement);
                return QFile::rename(path + ".new", path) ||
                               (QFile::remove(path) && QFile::rename(path + ".new", path))
                           ? 0
                           : EBADF;
            case Fault::IoErrorAtStart:
                return EIO;
            case Fault::DeviceGoneAtStart:
                return ENXIO;
            case Fault::NoMemoryAtStart:
                return ENOMEM;
            case Fault::IoErrorPartWay:
                return 0;
            }
            return 0;
        });
        ModalAnswerer boxes;
        search(path, "0");
        SearchedFile::SetReadFaultHookForTesting({});

        if (message.isEmpty()) {
            QVERIFY(boxes.seen.isEmpty());
        } else {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].text, message);
        }
        if (fault == Fault::IoErrorPartWay) {
            // The pieces before the failing read are searched and listed; nothing is read after
            // the failure.
            QVERIFY(readOffsets.size() > 2);
            QCOMPARE(readOffsets.first(), std::uint64_t{0});
            QVERIFY(readOffsets.last() >= (2u << 20));
            QVERIFY(readOffsets[readOffsets.size() - 2] < (2u << 20));
            lines = static_cast<int>(readOffsets.last());
        }
        QCOMPARE(window().foundList().rowCount(), lines);
        if (lines > 0) {
            // Every line comes from the bytes that were there when the file was opened.
            QCOMPARE(window().foundList().lineAt(0), QStringLiteral("0-  10"));
            QCOMPARE(window().foundList().lineAt(lines - 1),
                     QString::number(lines - 1, 16).toUpper() + QStringLiteral("-  10"));
        }
        if (fault == Fault::ReplaceByRename) {
            QFile replaced(path);
            QVERIFY(replaced.open(QIODevice::ReadOnly));
            QCOMPARE(replaced.readAll(), replacement);
        }
        if (fault == Fault::Delete) {
            QVERIFY(!QFile::exists(path));
        }
        QCOMPARE(txtPath()->text(), path);
        QCOMPARE(txtSearch()->text(), QStringLiteral("0"));
        verifyIdle();
        verifySearchWorksAgain();
    }

    // Another process appends to the file from the moment the read begins: the search covers
    // exactly the length the file had when it was opened.
    void aFileAnotherProcessAppendsToIsSearchedAsItWasAtOpen() {
        constexpr int Length = 1 << 20;
        const QString path = writeFile(filePath("growing.bin"), QByteArray(Length, '\x10'));
        const QByteArray native = QFile::encodeName(path);
        int release[2];
        QCOMPARE(::pipe(release), 0);
        const int appendFd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(appendFd >= 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            // Only async-signal-safe calls here: the parent has threads.
            static char chunk[65536];
            for (char& c : chunk) {
                c = '\x10';
            }
            char go = 0;
            if (::read(release[0], &go, 1) != 1) {
                _exit(1);
            }
            for (int i = 0; i < 512; ++i) { // at most 32 MiB, then stop by itself
                if (::write(appendFd, chunk, sizeof chunk) < 0) {
                    _exit(2);
                }
            }
            _exit(0);
        }
        QVERIFY(writer > 0);
        ::close(appendFd);
        ::close(release[0]);

        bool grewBeforeRead = false;
        SearchedFile::SetReadFaultHookForTesting([&](std::uint64_t byteOffset) -> int {
            if (byteOffset == 0) {
                const char go = 1;
                if (::write(release[1], &go, 1) != 1) {
                    return EBADF;
                }
                for (int i = 0; i < 5000 && !grewBeforeRead; ++i) {
                    struct stat info {};
                    grewBeforeRead =
                        ::stat(native.constData(), &info) == 0 && info.st_size > Length;
                    if (!grewBeforeRead) {
                        ::usleep(1000);
                    }
                }
            }
            return 0;
        });
        ModalAnswerer boxes;
        search(path, "0");
        SearchedFile::SetReadFaultHookForTesting({});
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ::close(release[1]);

        QVERIFY(grewBeforeRead);
        QVERIFY(boxes.seen.isEmpty());
        QCOMPARE(window().foundList().rowCount(), Length);
        QCOMPARE(window().foundList().lineAt(Length - 1), QStringLiteral("FFFFF-  10"));
        verifyIdle();
    }

    void aFullListKeepsEveryLineAlreadyListed_data() {
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("zeroBytes"); // every one a hit in the second search
        QTest::addColumn<bool>("full");
        // Three lines come from the first search.
        QTest::newRow("second-search-fits-exactly") << 10 << 7 << false;
        QTest::newRow("second-search-one-too-many") << 10 << 8 << true;
        QTest::newRow("full-after-first-search") << 3 << 5 << true;
        QTest::newRow("far-too-many") << 12 << 300'000 << true;
    }

    void aFullListKeepsEveryLineAlreadyListed() {
        QFETCH(int, maxRows);
        QFETCH(int, zeroBytes);
        QFETCH(bool, full);
        ModalAnswerer boxes;
        search(writeFile(filePath("first.bin"), QByteArray::fromHex("0F1F2F")), "F");
        const QStringList first = listLines(window());
        QCOMPARE(first, QStringList({"0-  0F", "1-  1F", "2-  2F"}));
        window().foundList().setMaxRowsForTesting(std::uint64_t(maxRows));
        search(writeFile(filePath("zeros.bin"), QByteArray(zeroBytes, '\0')), "0");
        const QStringList lines = listLines(window());
        QCOMPARE(lines.size(), std::min(maxRows, 3 + zeroBytes));
        QCOMPARE(lines.mid(0, 3), first);
        for (int row = 3; row < lines.size(); ++row) {
            QCOMPARE(lines[row], QString::number(row - 3, 16).toUpper() + QStringLiteral("-  00"));
        }
        if (full) {
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 9- List is full"));
        } else {
            QVERIFY(boxes.seen.isEmpty());
        }
        verifyIdle();
    }

    // The parent side: the cases under a memory limit run in a child process of their own, so
    // the limit cannot starve this one; a crash there fails here.
    void tooLittleMemoryGivesTheErrorReportAndNoCrash() {
        if (runningAsChild()) {
            QSKIP("the child runs the cases itself");
        }
#ifdef __SANITIZE_ADDRESS__
        // AddressSanitizer's operator new ends the process when memory runs out instead of
        // throwing, and its runtime needs mappings of its own: it cannot show how the program
        // copes. The normal build runs this case.
        QSKIP("memory exhaustion is fatal by design under AddressSanitizer");
#endif
        const ChildRun run = runFunctionInChild(QStringLiteral("underAMemoryLimit"));
        QVERIFY2(run.normalExit && run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : FrmFaultsTest::underAMemoryLimit")),
                 qPrintable(run.output));
    }

    void underAMemoryLimit() {
        if (!runningAsChild()) {
            QSKIP("runs only in a child process, under a memory limit");
        }
        constexpr rlim_t Headroom = rlim_t{96} << 20;
        QTemporaryDir largeDir(largeFileFolder() + "/tamrack-XXXXXX");
        const QString large = largeDir.filePath(QStringLiteral("large.bin"));
        {
            QFile file(large);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(qint64{512} << 20));
        }
        // Every byte a hit: the list of 32 million lines does not fit.
        const QString busy = writeFile(filePath("busy.bin"), QByteArray(32 << 20, '\x10'));
        ModalAnswerer boxes;
        {
            const AddressSpaceLimit limit(Headroom);

            // A file far larger than the memory left is searched whole: only a piece of it is
            // held at a time.
            search(large, "5A");
            QVERIFY(boxes.seen.isEmpty());
            QCOMPARE(window().foundList().rowCount(), 0);
            verifyIdle();

            // The same file with a hit at every byte: the list runs out of memory, and the
            // lines stored before stay listed.
            search(large, "0");
            QCOMPARE(boxes.seen.size(), 1);
            QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 7- Out of memory"));
            QVERIFY(window().foundList().rowCount() > 0);
            verifyIdle();
            button("cmdClear")->click();

            // Memory runs out while the list stores lines: those stored stay listed.
            search(busy, "0");
            QCOMPARE(boxes.seen.size(), 2);
            QCOMPARE(boxes.seen[1].text, QStringLiteral("Error 7- Out of memory"));
            const int kept = window().foundList().rowCount();
            QVERIFY(kept > 0);
            QVERIFY(kept < (32 << 20));
            QCOMPARE(std::uint64_t(kept), window().foundList().storedRows());
            QCOMPARE(window().foundList().lineAt(kept - 1),
                     QString::number(kept - 1, 16).toUpper() + QStringLiteral("-  10"));
            verifyIdle();
        }
        button("cmdClear")->click();
        verifySearchWorksAgain();
    }

    // A long pattern's hits take memory by the hits found, however long the pattern: the list
    // once reserved room for 65,536 runs at its first hit (26 GB for 400,000 digits) and
    // answered "Error 7- Out of memory". Run in a child, under a memory limit.
    void longPatternsListEveryHitInLittleMemory() {
        if (runningAsChild()) {
            QSKIP("the child runs the cases itself");
        }
#ifdef __SANITIZE_ADDRESS__
        QSKIP("memory exhaustion is fatal by design under AddressSanitizer");
#endif
        const ChildRun run = runFunctionInChild(QStringLiteral("longPatternsUnderAMemoryLimit"));
        QVERIFY2(run.normalExit && run.exitCode == 0, qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("PASS   : FrmFaultsTest::"
                                                    "longPatternsUnderAMemoryLimit(")),
                 qPrintable(run.output));
    }

    void longPatternsUnderAMemoryLimit_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("hits");
        QTest::newRow("one-hit-of-400000-digits") << 400'000 << 1;
        QTest::newRow("three-hits-of-70000-digits") << 70'000 << 3;
        QTest::newRow("2000-hits-of-2000-digits") << 2'000 << 2'000;
    }
    void longPatternsUnderAMemoryLimit() {
        if (!runningAsChild()) {
            QSKIP("runs only in a child process, under a memory limit");
        }
        QFETCH(int, length);
        QFETCH(int, hits);
        // The digits 1 to F over and over; each copy of their bytes in the file is followed by
        // a zero byte, which no hit crosses.
        QString digits;
        QByteArray run;
        for (int i = 0; i < length; ++i) {
            const int digit = 1 + i % 15;
            digits += QString::number(digit, 16).toUpper();
            run += char(digit);
        }
        QByteArray bytes;
        for (int i = 0; i < hits; ++i) {
            bytes += run + '\0';
        }
        const QString path = writeFile(filePath("long.bin"), bytes);
        ModalAnswerer boxes;
        {
            const AddressSpaceLimit limit(rlim_t{96} << 20);
            search(path, digits);
        }
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window().foundList().rowCount(), hits);
        const QString runText = QString::fromLatin1(run.toHex().toUpper());
        for (const int row : {0, hits - 1}) {
            const auto offset = qint64(row) * (length + 1);
            QVERIFY(window().foundList().lineAt(row) ==
                    QString::number(offset, 16).toUpper() + QStringLiteral("-  ") + runText);
        }
        verifyIdle();
    }

    void aFullListIsReportedEvenWhenTheNextReadFails_data() {
        QTest::addColumn<int>("firstHit"); // every byte from here to the end of the piece hits
        // The list fills in the scan's last grant of the piece, after which the scan reads the
        // next piece before it yields again.
        QTest::newRow("fills-at-the-end-of-a-piece") << int(tamrack::DefaultChunkSize) - 40;
        QTest::newRow("fills-inside-a-piece") << 1000;
    }

    void aFullListIsReportedEvenWhenTheNextReadFails() {
        QFETCH(int, firstHit);
        constexpr int MaxRows = 20;
        const int piece = int(tamrack::DefaultChunkSize);
        QByteArray bytes(piece + 4096, '\x11');
        bytes.replace(firstHit, piece - firstHit, QByteArray(piece - firstHit, '\x10'));
        const QString path = writeFile(filePath("data.bin"), bytes);
        SearchedFile::SetReadFaultHookForTesting([piece](std::uint64_t byteOffset) {
            return byteOffset >= std::uint64_t(piece) ? EIO : 0;
        });
        window().foundList().setMaxRowsForTesting(MaxRows);
        ModalAnswerer boxes;
        search(path, "0");
        SearchedFile::SetReadFaultHookForTesting({});
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(boxes.seen[0].text, QStringLiteral("Error 9- List is full"));
        QCOMPARE(window().foundList().rowCount(), MaxRows);
        QCOMPARE(window().foundList().lineAt(MaxRows - 1),
                 QString::number(firstHit + MaxRows - 1, 16).toUpper() + QStringLiteral("-  10"));
        verifyIdle();
    }
};

QTEST_MAIN(FrmFaultsTest)
#include "frm_faults_test.moc"
