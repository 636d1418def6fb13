// Whole sessions of the real window over a folder of files, watched by inotify: a searched file
// keeps its bytes, size, times, mode and inode, is never opened for writing, and nothing is
// created, renamed or deleted beside it. The one exception is the zero-length file that the
// user agrees to delete, and only while it still is one.

#include "byte_viewer/byte_rows_view.h"
#include "byte_viewer/byte_viewer.h"
#include "fault_test_support.h"
#include "main_window/frm.h"
#include "shared/searched_file.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

using tamrack::frm;
using namespace tamrack::testing;

namespace {

// Each value selects one user session driven by sessionLeavesSearchedFilesUntouched. The data rows
// pair it with the file it reads, the entries it may delete, and the message box texts expected in
// order.
enum class Session {
    SearchWithHits,
    SearchHighBitsTwice,
    StoppedDuringScan,
    ClearedDuringScan,
    ZeroLengthAnsweredNo,
    ZeroLengthAnsweredYes,
    ZeroLengthGivenBytesBeforeYes,
    ZeroLengthReplacedByFifoBeforeYes,
    TooSmall,
    Missing,
    ReadOnlyFile,
    ReadFails,
    ListFull,
    ClosedDuringScan,
    ViewedInByteViewer,
};

// What the program may do in the folder of searched files: open and read. Anything else seen
// there (a write, a change of attributes, a new, moved or deleted entry) is a fault, apart from
// the deletions a row expects.
constexpr std::uint32_t AllowedEvents = IN_OPEN | IN_ACCESS | IN_CLOSE_NOWRITE | IN_ISDIR;
// Every event is watched, not only the forbidden ones, so that the opens and reads of the searched
// file can prove the watch is working.
constexpr std::uint32_t WatchedEvents = IN_ALL_EVENTS;

} // namespace

// Registering Session as a metatype lets it serve as a QTest data column read by QFETCH.
Q_DECLARE_METATYPE(Session)

class NeverWrittenTest : public QObject, public WindowFixture {
    Q_OBJECT

private:
    // The searched files have a folder of their own, apart from the program's.
    std::unique_ptr<QTemporaryDir> m_data;

    QString data(const char* name) const { return m_data->filePath(QString::fromLatin1(name)); }

    // This takes a snapshot keyed by entry name, made before and after a session and compared
    // entry by entry. QDir::System is included so that non-regular entries such as a FIFO are
    // listed and fingerprinted too.
    std::map<QString, FileFingerprint> fingerprints() const {
        std::map<QString, FileFingerprint> prints;
        for (const QString& name : QDir(m_data->path()).entryList(QDir::Files | QDir::System)) {
            prints[name] = FileFingerprint::of(m_data->filePath(name));
        }
        return prints;
    }

private slots:
    // Each test gets a new data folder, so a deletion or FIFO left by one row cannot reach the
    // next. hits.bin holds nine bytes in which 13 24 35 appears twice. busy.bin holds 8 << 20 =
    // 8,388,608 bytes of 0x10, so a scan lasts long enough to be stopped, cleared or closed
    // part-way. empty.bin has zero length, short.bin has two bytes, and readonly.bin ends up
    // readable but writable by no one.
    void init() {
        m_data = std::make_unique<QTemporaryDir>();
        openWindow(Shown::Yes);
        writeFile(data("hits.bin"), QByteArray::fromHex("0013243546132435F1"));
        writeFile(data("busy.bin"), QByteArray(8 << 20, '\x10'));
        writeFile(data("empty.bin"), {});
        writeFile(data("short.bin"), QByteArray("\x01\x02", 2));
        writeFile(data("readonly.bin"), QByteArray::fromHex("A5B6C7"));
        QVERIFY(QFile::setPermissions(data("readonly.bin"),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // The read-fault hook is cleared before anything else, so a ReadFails row that failed before
    // its own reset cannot leave reads failing. The data folder is removed last, after the window
    // is closed.
    void cleanup() {
        tamrack::SearchedFile::SetReadFaultHookForTesting({});
        closeWindow();
        m_data.reset();
    }

    void sessionLeavesSearchedFilesUntouched_data() {
        QTest::addColumn<Session>("session");
        QTest::addColumn<QString>("searched");  // the file the session reads
        QTest::addColumn<QStringList>("gone");  // entries the session may delete
        QTest::addColumn<QStringList>("boxes"); // the texts shown, in order
        // This is the prompt expected for the zero-length file, used in every zero-length row.
        const QString question = QStringLiteral("File not found, or zero byte file.\nDelete it?");
        QTest::newRow("search-with-hits")
            << Session::SearchWithHits << "hits.bin" << QStringList() << QStringList();
        QTest::newRow("search-high-bits-twice")
            << Session::SearchHighBitsTwice << "hits.bin" << QStringList() << QStringList();
        QTest::newRow("stopped-during-scan")
            << Session::StoppedDuringScan << "busy.bin" << QStringList() << QStringList();
        QTest::newRow("cleared-during-scan")
            << Session::ClearedDuringScan << "busy.bin" << QStringList() << QStringList();
        QTest::newRow("zero-length-answered-no") << Session::ZeroLengthAnsweredNo << "empty.bin"
                                                 << QStringList() << QStringList{question};
        QTest::newRow("zero-length-answered-yes")
            << Session::ZeroLengthAnsweredYes << "empty.bin" << QStringList{"empty.bin"}
            << QStringList{question};
        QTest::newRow("zero-length-given-bytes-before-yes")
            << Session::ZeroLengthGivenBytesBeforeYes << "empty.bin" << QStringList()
            << QStringList{question, "Error 75- Path/File access error"};
        QTest::newRow("zero-length-replaced-by-fifo-before-yes")
            << Session::ZeroLengthReplacedByFifoBeforeYes << "empty.bin" << QStringList()
            << QStringList{question, "Error 75- Path/File access error"};
        QTest::newRow("too-small") << Session::TooSmall << "short.bin" << QStringList()
                                   << QStringList{"File is too small!"};
        QTest::newRow("missing") << Session::Missing << "" << QStringList()
                                 << QStringList{"Error 53- File not found"};
        QTest::newRow("read-only-file")
            << Session::ReadOnlyFile << "readonly.bin" << QStringList() << QStringList();
        QTest::newRow("read-fails") << Session::ReadFails << "hits.bin" << QStringList()
                                    << QStringList{"Error 57- Device I/O error"};
        QTest::newRow("list-full") << Session::ListFull << "busy.bin" << QStringList()
                                   << QStringList{"Error 9- List is full"};
        QTest::newRow("closed-during-scan")
            << Session::ClosedDuringScan << "busy.bin" << QStringList() << QStringList();
        QTest::newRow("viewed-in-byte-viewer")
            << Session::ViewedInByteViewer << "hits.bin" << QStringList() << QStringList();
    }

    // The session is measured as follows: the folder is fingerprinted and watched, the session is
    // driven and the window closed, and then the box texts, fingerprints and inotify events are
    // checked in that order.
    void sessionLeavesSearchedFilesUntouched() {
        QFETCH(Session, session);
        QFETCH(QString, searched);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, boxes);
        const auto before = fingerprints();
        FileWatch watch;
        watch.add(m_data->path(), WatchedEvents);

        // The changes another program makes while the question is open are not the session's.
        bool filledByOthers = false;
        // The callback picks the answer for each box. Any box other than the delete question gets
        // OK, while for the question the row decides. Two rows change empty.bin while the question
        // is still open, setting filledByOthers so that those changes are excused in the checks
        // below.
        ModalAnswerer answerer([&](QMessageBox& box) {
            if (!box.text().startsWith(QStringLiteral("File not found"))) {
                return QMessageBox::Ok;
            }
            switch (session) {
            case Session::ZeroLengthAnsweredNo:
                return QMessageBox::No;
            case Session::ZeroLengthGivenBytesBeforeYes:
                writeFile(data("empty.bin"), QByteArray("late bytes"));
                filledByOthers = true;
                return QMessageBox::Yes;
            case Session::ZeroLengthReplacedByFifoBeforeYes:
                QFile::remove(data("empty.bin"));
                // filledByOthers is set only if the FIFO was actually created under the old name.
                filledByOthers = ::mkfifo(QFile::encodeName(data("empty.bin")), 0600) == 0;
                return QMessageBox::Yes;
            default:
                return QMessageBox::Yes;
            }
        });
        // The Missing row has no searched name and points at a file that is never created.
        const QString path = searched.isEmpty() ? data("missing.bin") : m_data->filePath(searched);
        switch (session) {
        case Session::SearchHighBitsTwice:
            search(path, "345");
            control<QCheckBox>(window(), "highbyte")->setCheckState(Qt::Checked);
            search(path, "34");
            QCOMPARE(window().foundList().rowCount(), 3);
            break;
        case Session::StoppedDuringScan:
            // The zero-delay timer clicks once events are next processed, which this row relies on
            // happening while busy.bin is being scanned. Fewer rows than busy.bin has bytes shows
            // the scan ended early.
            QTimer::singleShot(0, this, [this] { button("cmdStop")->click(); });
            search(path, "0");
            QVERIFY(window().foundList().rowCount() < (8 << 20));
            break;
        case Session::ClearedDuringScan:
            QTimer::singleShot(0, this, [this] { button("cmdClear")->click(); });
            search(path, "0");
            break;
        case Session::ReadFails:
            // The hook returns EIO whatever the offset, so every read fails. It is reset straight
            // after the search so that closing the window is unaffected.
            tamrack::SearchedFile::SetReadFaultHookForTesting([](std::uint64_t) { return EIO; });
            search(path, "0");
            tamrack::SearchedFile::SetReadFaultHookForTesting({});
            break;
        case Session::ListFull:
            // Lowering the cap to 1000 rows lets the scan of busy.bin fill the list quickly and
            // reach the "List is full" error.
            window().foundList().setMaxRowsForTesting(1000);
            search(path, "0");
            break;
        case Session::ClosedDuringScan:
            QTimer::singleShot(0, this, [this] { button("cmdExit")->click(); });
            search(path, "0");
            break;
        case Session::TooSmall:
            search(path, "123");
            break;
        // The viewer session opens row 1, the second hit, by double-click, and expects exactly one
        // viewer showing one line. It then moves through the lines, selects bytes 1 to 3 and
        // copies them.
        case Session::ViewedInByteViewer: {
            // Opened from the list, moved, copied from, then closed.
            search(path, "345");
            auto* list = control<QListView>(window(), "lstFound");
            const QPoint at = list->visualRect(list->model()->index(1, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            const auto viewers = window().findChildren<tamrack::ByteViewer*>();
            QCOMPARE(viewers.size(), 1);
            tamrack::ByteRowsView& view = viewers.first()->view();
            QCOMPARE(view.shownLines().size(), 1);
            QTest::keyClick(&view, Qt::Key_End);
            QTest::keyClick(&view, Qt::Key_Home);
            view.select(1, 3);
            QTest::keySequence(&view, QKeySequence::Copy);
            QTest::keyClick(&view, Qt::Key_Escape);
            // QTRY_VERIFY polls, because the viewer may not be gone the moment Escape is handled.
            QTRY_VERIFY(window().findChildren<tamrack::ByteViewer*>().isEmpty());
            break;
        }
        default:
            search(path, "0");
            break;
        }
        // The window is closed before anything is checked, so whatever the program does on closing
        // is covered by the checks.
        window().close();
        // The texts are compared as an ordered list, so an extra, missing or reordered message
        // fails the row.
        QCOMPARE(answerer.texts(), boxes);

        // Every entry of the folder is as it was, apart from what the row lets go.
        auto after = fingerprints();
        // Entries listed in gone must be absent, and every other entry must match its earlier
        // fingerprint unless another program changed it. Each entry is erased from after as it is
        // checked, so whatever remains afterwards is new.
        for (const auto& [name, print] : before) {
            const bool changedByOthers = filledByOthers && name == QStringLiteral("empty.bin");
            if (gone.contains(name)) {
                QVERIFY2(!after.count(name), qPrintable(name));
            } else if (!changedByOthers) {
                QVERIFY2(after.count(name), qPrintable(name));
                QVERIFY2(after[name] == print,
                         qPrintable(name + QStringLiteral(": ") + print.describe() +
                                    QStringLiteral(" -> ") + after[name].describe()));
            }
            after.erase(name);
        }
        // Only a recreated empty.bin is excused here, and only in the rows where another program
        // acted.
        for (const auto& [name, print] : after) {
            QVERIFY2(filledByOthers && name == QStringLiteral("empty.bin"),
                     qPrintable(QStringLiteral("new entry ") + name));
        }

        // The late bytes are still there, which shows that the Yes answer did not delete a file
        // that was no longer empty.
        if (session == Session::ZeroLengthGivenBytesBeforeYes) {
            QFile late(data("empty.bin"));
            QVERIFY(late.open(QIODevice::ReadOnly));
            QCOMPARE(late.readAll(), QByteArray("late bytes"));
        }
        // The FIFO must survive, because the entry is no longer a zero-length regular file.
        if (session == Session::ZeroLengthReplacedByFifoBeforeYes) {
            QFileInfo fifo(data("empty.bin"));
            QVERIFY(fifo.exists() && !fifo.isFile() && !fifo.isDir());
        }

        bool sawRead = false;
        for (const FileWatch::Event& event : watch.take()) {
            if (!searched.isEmpty() && event.name == searched &&
                (event.mask & (IN_OPEN | IN_CLOSE_NOWRITE))) {
                sawRead = true;
            }
            // An agreed deletion adds IN_ATTRIB, for the drop in link count, and IN_DELETE for
            // that one entry only.
            std::uint32_t allowed = AllowedEvents;
            if (gone.contains(event.name)) {
                allowed |= IN_ATTRIB | IN_DELETE; // the unlink of an agreed deletion
            }
            if (filledByOthers && event.name == QStringLiteral("empty.bin")) {
                continue; // the other program's write, removal or new FIFO
            }
            // Any event bit outside the allowed set fails the row with the event's description.
            // Examples are IN_MODIFY, IN_CLOSE_WRITE, IN_CREATE and IN_MOVED_FROM.
            QVERIFY2((event.mask & ~allowed) == 0, qPrintable(event.describe()));
        }
        // The watch is not blind: the searched file was seen being read.
        QCOMPARE(sawRead, !searched.isEmpty());
        // The settings went to the program's folder, and nothing else did.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"Tamrack.cfg"});
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(NeverWrittenTest)
#include "never_written_test.moc"
