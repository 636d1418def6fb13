// The Search command and the two calls it hands the scan, without a window: a fake view records
// every call the command makes to it as a line, so a row compares the command's whole
// conversation with the window, and the hits land in a real list model. The real window doing
// what the view is told is frm_search_test's and frm_scan_test's subject.

#include "main_window/event_pacer.h"
#include "main_window/found_list_model.h"
#include "main_window/search_command.h"
#include "main_window/search_view.h"
#include "main_window/window_scan_sink.h"
#include "shared/failure.h"
#include "shared/searched_file.h"
#include "tests/support/qt_test_files.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tamrack::testing {

namespace {

// The window as the command sees it. Every call that changes the window or reads the bit choice
// becomes a line of `calls`; the texts are read as often as the command likes.
class FakeSearchView : public SearchView {
public:
    QString typed;
    QString path;
    // The bit choice of each read in turn; the last one stays.
    mutable std::deque<BitChoice> bits{BitChoice::Low};
    // The answers to the questions, in turn; a question with none left fails the test.
    std::deque<bool> answers;
    bool closing = false;
    // Runs whenever the command lets events run: where a test plays Stop or a close.
    std::function<void()> onEvents;

    mutable QStringList calls;

    QString searchText() const override { return typed; }
    void setSearchText(const QString& text) override {
        typed = text;
        calls << QStringLiteral("text ") + text;
    }
    QString fileName() const override { return path; }
    BitChoice bitChoice() const override {
        calls << QStringLiteral("bits");
        const BitChoice choice = bits.front();
        if (bits.size() > 1) {
            bits.pop_front();
        }
        return choice;
    }
    void tell(const QString& message) override { calls << QStringLiteral("tell ") + message; }
    bool ask(const QString& question) override {
        if (answers.empty()) {
            qFatal("a question no test expected: %s", qPrintable(question));
        }
        const bool yes = answers.front();
        answers.pop_front();
        calls << QStringLiteral("ask ") + question + (yes ? " -> yes" : " -> no");
        return yes;
    }
    void enterBusyState() override { calls << QStringLiteral("busy"); }
    void enterIdleState() override { calls << QStringLiteral("idle"); }
    void runEvents() override {
        if (onEvents) {
            onEvents();
        }
    }
    bool isClosing() const override { return closing; }
};

QStringList linesOf(const FoundListModel& list) {
    QStringList lines;
    for (int row = 0; row < list.rowCount(); ++row) {
        lines << list.lineAt(row);
    }
    return lines;
}

// One piece of the read: a file of two pieces has a read that can fail after a whole piece was
// scanned.
const int Piece = int(DefaultChunkSize);

} // namespace

class SearchCommandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeSearchView> m_view;
    std::unique_ptr<FoundListModel> m_list;
    // Down before every command, as between searches: a command that forgot to raise it would
    // find nothing.
    std::int16_t m_searching = 0;

    QString writeFile(const QString& name, const QByteArray& bytes) const {
        return testing::writeFile(m_dir->filePath(name), bytes);
    }

    void search(const QString& path, const QString& digits) {
        m_view->path = path;
        m_view->typed = digits;
        SearchCommand(*m_view, *m_list, m_searching).run();
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_view = std::make_unique<FakeSearchView>();
        m_list = std::make_unique<FoundListModel>();
        m_searching = 0;
    }
    void cleanup() {
        SearchedFile::SetReadFaultHookForTesting({});
        m_list.reset();
        m_view.reset();
        m_dir.reset();
    }

    // One search from the typed texts to its end: what the window is told and asked, in order,
    // what is listed, and what becomes of the file.
    void searchEndsAsTheWindowIsTold_data() {
        QTest::addColumn<QString>("pathKind"); // file, missing, empty, folder
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("bits");
        QTest::addColumn<QString>("answer"); // to the question: yes, no or none
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("fileKept");

        const QByteArray eight = QByteArray::fromHex("0013243546132435");
        const QString deleteIt = QStringLiteral("ask File not found, or zero byte file.\r"
                                                "Delete it?");
        const int low = int(BitChoice::Low);
        QTest::newRow("hits-found") << "file" << eight << "345" << low << "none"
                                    << QStringList{"text 345", "busy", "bits", "idle"}
                                    << QStringList{"1-  132435", "5-  132435"} << true;
        QTest::newRow("high-bits")
            << "file" << eight << "4" << int(BitChoice::High) << "none"
            << QStringList{"text 4", "busy", "bits", "idle"} << QStringList{"4-  46"} << true;
        QTest::newRow("whole-bytes")
            << "file" << QByteArray::fromHex("051525") << "5" << int(BitChoice::Whole) << "none"
            << QStringList{"text 5", "busy", "bits", "idle"} << QStringList{"0-  05"} << true;
        QTest::newRow("none-found")
            << "file" << eight << "FF" << low << "none"
            << QStringList{"text FF", "busy", "bits", "idle"} << QStringList{} << true;
        QTest::newRow("empty-search-box-looks-at-no-file")
            << "missing" << QByteArray() << "" << low << "none"
            << QStringList{"tell Enter data to find first!"} << QStringList{} << true;
        QTest::newRow("blanks-are-not-empty")
            << "file" << QByteArray("\x00\x00", 2) << "  " << low << "none"
            << QStringList{"text 00", "busy", "bits", "idle"} << QStringList{"0-  0000"} << true;
        QTest::newRow("pattern-one-byte-too-long")
            << "file" << QByteArray("\x01\x02", 2) << "12k" << low << "none"
            << QStringList{"text 120", "tell File is too small!"} << QStringList{} << true;
        QTest::newRow("pattern-exactly-as-long")
            << "file" << QByteArray("\x01\x02\x00", 3) << "12k" << low << "none"
            << QStringList{"text 120", "busy", "bits", "idle"} << QStringList{"0-  010200"} << true;
        // The text is normalised and shown before the file is looked at.
        QTest::newRow("missing-file")
            << "missing" << QByteArray() << "a1 sx-zg" << low << "none"
            << QStringList{"text A10AC0AF", "tell Error 53- File not found", "idle"}
            << QStringList{} << true;
        QTest::newRow("empty-path")
            << "empty" << QByteArray() << "1" << low << "none"
            << QStringList{"text 1", "tell Error 52- Bad file name or number", "idle"}
            << QStringList{} << true;
        QTest::newRow("folder") << "folder" << QByteArray() << "1" << low << "none"
                                << QStringList{"text 1", "tell Error 75- Path/File access error",
                                               "idle"}
                                << QStringList{} << true;
        QTest::newRow("empty-file-yes-deletes")
            << "file" << QByteArray() << "1" << low << "yes"
            << QStringList{"text 1", deleteIt + " -> yes"} << QStringList{} << false;
        QTest::newRow("empty-file-no-keeps")
            << "file" << QByteArray() << "1" << low << "no"
            << QStringList{"text 1", deleteIt + " -> no"} << QStringList{} << true;
    }

    void searchEndsAsTheWindowIsTold() {
        QFETCH(QString, pathKind);
        QFETCH(QByteArray, fileBytes);
        QFETCH(QString, digits);
        QFETCH(int, bits);
        QFETCH(QString, answer);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, lines);
        QFETCH(bool, fileKept);
        QString path;
        if (pathKind == "file") {
            path = writeFile("data.bin", fileBytes);
        } else if (pathKind == "missing") {
            path = m_dir->filePath("missing.bin");
        } else if (pathKind == "folder") {
            path = m_dir->path();
        }
        m_view->bits = {BitChoice(bits)};
        if (answer != "none") {
            m_view->answers = {answer == "yes"};
        }
        search(path, digits);
        QCOMPARE(m_view->calls, calls);
        QCOMPARE(linesOf(*m_list), lines);
        QCOMPARE(std::uint64_t(m_list->rowCount()), m_list->storedRows());
        QVERIFY(m_view->answers.empty());
        if (pathKind == "file") {
            QCOMPARE(QFile::exists(path), fileKept);
        } else {
            QVERIFY(!QFile::exists(m_dir->filePath("missing.bin")));
        }
        // Every command that got as far as the busy state or the error report lowers the flag.
        if (calls.last() == "idle") {
            QCOMPARE(m_searching, 0);
        }
    }

    // The check box is read once a search, and the scan and the listed hits both follow that
    // one reading: a second read that differed would list hits of the other bits under this
    // search's bits.
    void theBitChoiceIsReadOnceASearch() {
        // High bits find "4" at offset 0 only, low bits at offset 1 only.
        const QString path = writeFile("two.bin", QByteArray::fromHex("4114"));
        m_view->bits = {BitChoice::High, BitChoice::Low};
        search(path, "4");
        QCOMPARE(m_view->calls.count("bits"), 1);
        QCOMPARE(linesOf(*m_list), QStringList{"0-  41"});
        QCOMPARE(m_list->hitAt(0).bits, BitChoice::High);
        QCOMPARE(m_list->hitAt(0).byteOffset, std::uint64_t{0});
    }

    // Searches pile up: the lines of a search go below those of the one before, each row
    // remembering its own search.
    void laterSearchesAreListedBelowEarlierOnes() {
        const QString first = writeFile("first.bin", QByteArray::fromHex("0F1F"));
        const QString second = writeFile("second.bin", QByteArray::fromHex("A1B2"));
        search(first, "F");
        m_view->bits = {BitChoice::High};
        search(second, "AB");
        QCOMPARE(linesOf(*m_list), (QStringList{"0-  0F", "1-  1F", "0-  A1B2"}));
        QCOMPARE(m_list->hitAt(1).bits, BitChoice::Low);
        QCOMPARE(m_list->hitAt(2).bits, BitChoice::High);
        QCOMPARE(m_list->hitAt(2).runLength, std::size_t{2});
        QCOMPARE(m_view->calls.count("idle"), 2);
    }

    // Stop, pressed while events run inside the scan, ends it at once: the hits found so far
    // stay listed, and every one of them was already listed when events ran.
    void stopDuringAScanKeepsTheHitsFoundSoFar() {
        const QString path = writeFile("busy.bin", QByteArray(8 << 20, '\x10'));
        std::uint64_t rowsAtStop = 0;
        bool shownWhenEventsRan = true;
        m_view->onEvents = [&] {
            shownWhenEventsRan =
                shownWhenEventsRan && std::uint64_t(m_list->rowCount()) == m_list->storedRows();
            if (rowsAtStop == 0 && m_list->storedRows() > 0) {
                QCOMPARE(m_searching, 1);
                rowsAtStop = m_list->storedRows();
                m_searching = 0; // cmdStop_Click
            }
        };
        search(path, "0");
        QVERIFY(rowsAtStop > 0);
        QVERIFY(rowsAtStop < (8u << 20));
        QCOMPARE(m_list->storedRows(), rowsAtStop);
        QCOMPARE(std::uint64_t(m_list->rowCount()), rowsAtStop);
        QVERIFY(shownWhenEventsRan);
        QCOMPARE(m_view->calls, (QStringList{"text 0", "busy", "bits", "idle"}));
        QCOMPARE(m_searching, 0);
    }

    // A failure that ends a running scan: the report, the lines found before it listed, the
    // window idle, and a search that works again. The list's failure is reported before a read
    // that failed after it.
    void aFailureInTheScanKeepsTheLinesFoundBefore_data() {
        QTest::addColumn<int>("maxRows"); // 0: no limit
        QTest::addColumn<int>("firstHit");
        QTest::addColumn<bool>("secondReadFails");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::newRow("read-fails-in-the-second-piece")
            << 0 << 0 << true << "Error 57- Device I/O error" << Piece;
        QTest::newRow("list-full") << 20 << 1000 << false << "Error 9- List is full" << 20;
        QTest::newRow("list-full-at-the-end-of-a-piece-then-read-fails")
            << 20 << Piece - 40 << true << "Error 9- List is full" << 20;
    }

    void aFailureInTheScanKeepsTheLinesFoundBefore() {
        QFETCH(int, maxRows);
        QFETCH(int, firstHit);
        QFETCH(bool, secondReadFails);
        QFETCH(QString, message);
        QFETCH(int, lines);
        QByteArray bytes(2 * Piece, '\x10');
        bytes.replace(0, firstHit, QByteArray(firstHit, '\x11'));
        const QString path = writeFile("data.bin", bytes);
        if (secondReadFails) {
            SearchedFile::SetReadFaultHookForTesting([](std::uint64_t byteOffset) {
                return byteOffset >= std::uint64_t(Piece) ? EIO : 0;
            });
        }
        if (maxRows > 0) {
            m_list->setMaxRowsForTesting(std::uint64_t(maxRows));
        }
        search(path, "0");
        SearchedFile::SetReadFaultHookForTesting({});
        QCOMPARE(m_view->calls, (QStringList{"text 0", "busy", "bits", "tell " + message, "idle"}));
        QCOMPARE(m_searching, 0);
        QCOMPARE(m_list->rowCount(), lines);
        QCOMPARE(m_list->storedRows(), std::uint64_t(lines));
        QCOMPARE(m_list->lineAt(lines - 1),
                 QString::number(firstHit + lines - 1, 16).toUpper() + QStringLiteral("-  10"));

        m_list->setMaxRowsForTesting(FoundListModel::MaxRows);
        m_view->calls.clear();
        search(writeFile("sound.bin", QByteArray::fromHex("00A1B2")), "12");
        QCOMPARE(m_view->calls, (QStringList{"text 12", "busy", "bits", "idle"}));
        QCOMPARE(m_list->lineAt(lines), QStringLiteral("1-  A1B2"));
    }

    // A failure met after the window has accepted a close is not reported: the window is on its
    // way out, and a box would hold the program's end up. The window is still made idle.
    void aFailureAfterACloseIsNotReported() {
        const QString path = writeFile("data.bin", QByteArray(2 * Piece, '\x10'));
        SearchedFile::SetReadFaultHookForTesting([this](std::uint64_t byteOffset) {
            if (byteOffset < std::uint64_t(Piece)) {
                return 0;
            }
            m_view->closing = true; // the close ran in the events before this read
            return EIO;
        });
        search(path, "0");
        QCOMPARE(m_view->calls, (QStringList{"text 0", "busy", "bits", "idle"}));
        QCOMPARE(m_searching, 0);
        QCOMPARE(m_list->rowCount(), Piece);
    }

    // The yield and the report that the command hands the scan, on their own: how many
    // positions each grant gives, and when the scan is told to stop. A script of calls: "y" yields
    // for as many positions as the sink grants, "y100" asks for 100 at most, "h5" reports 5 hits at
    // the start of the last grant, "stop" lowers the flag. The grants are written one after the
    // other.
    void scanSinkGrants_data() {
        QTest::addColumn<int>("patternLength");
        QTest::addColumn<int>("maxRows"); // 0: no limit
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("grants");
        // A clock's worth of positions is 2^21 / L, at least 64; the first grant is 4096 at
        // most, and doubles after each grant without hits until the clock's worth is used up.
        // A grant that stops short of what was asked is whole blocks of 64 positions.
        QTest::newRow("grants-double-without-hits")
            << 1 << 0 << "y y y y y y y y y y y"
            << "4096 8192 16384 32768 65536 131072 262144 524288 1048576 4096 2097152";
        QTest::newRow("never-more-than-asked") << 1 << 0 << "y100 y"
                                               << "100 8192";
        QTest::newRow("long-pattern-shorter-clock") << 1024 << 0 << "y y y"
                                                    << "2048 2048 2048";
        QTest::newRow("longest-pattern-smallest-grant") << (1 << 20) << 0 << "y y"
                                                        << "64 64";
        // Hits shrink the next grant to what the clock's worth can compare and store at the
        // density just seen: a hit at every position costs 1 + 256 positions each (2^21 / 257 =
        // 8160, 8128 in whole blocks).
        QTest::newRow("every-position-a-hit") << 1 << 0 << "y h4096 y"
                                              << "4096 8128";
        QTest::newRow("one-hit-barely-shrinks") << 1 << 0 << "y h1 y"
                                                << "4096 1973760";
        QTest::newRow("dense-hits-never-below-64") << 64 << 0 << "y100 h100 y"
                                                   << "100 64";
        QTest::newRow("stop-answers-zero") << 1 << 0 << "y stop y"
                                           << "4096 0";
        QTest::newRow("full-list-answers-zero") << 1 << 10 << "y h20 y"
                                                << "4096 0";
    }

    void scanSinkGrants() {
        QFETCH(int, patternLength);
        QFETCH(int, maxRows);
        QFETCH(QString, script);
        QFETCH(QString, grants);
        const auto runLength = std::size_t(patternLength);
        FoundListModel list;
        if (maxRows > 0) {
            list.setMaxRowsForTesting(std::uint64_t(maxRows));
        }
        list.beginSearch("data.bin", BitChoice::Low, runLength);
        std::int16_t searching = 1;
        EventPacer pacer([] {});
        WindowScanSink sink(searching, list, runLength, pacer);

        QStringList granted;
        std::uint64_t lastGrant = 0;
        std::uint64_t offset = 0;
        for (const QString& step : script.split(' ')) {
            if (step == "stop") {
                searching = 0;
            } else if (step.startsWith('y')) {
                const std::uint64_t wanted =
                    step.size() > 1 ? step.mid(1).toULongLong() : std::uint64_t{1} << 40;
                offset += lastGrant;
                lastGrant = sink.yield(wanted);
                granted << QString::number(lastGrant);
            } else if (step.startsWith('h')) {
                const std::size_t count = step.mid(1).toULongLong();
                const std::vector<std::uint8_t> window(count + runLength);
                std::vector<std::uint64_t> hits(count);
                for (std::size_t i = 0; i < count; ++i) {
                    hits[i] = i;
                }
                sink.report({offset, window, hits, runLength});
            }
        }
        QCOMPARE(granted.join(' '), grants);
        QCOMPARE(sink.failure().has_value(), maxRows > 0);
        if (maxRows > 0) {
            QCOMPARE(sink.failure()->number, FailureNumber::ListFull);
        }
        sink.publishRows();
        QCOMPARE(std::uint64_t(list.rowCount()), list.storedRows());
    }
};

} // namespace tamrack::testing

QTEST_GUILESS_MAIN(tamrack::testing::SearchCommandTest)
#include "search_command_test.moc"
