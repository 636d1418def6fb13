// File name patterns as Windows matches them, as one table.

#include "browse_dialog/wildcard_pattern.h"

#include <QTest>

namespace tamrack::testing {

// Every row is compiled once and checked in two ways: matches on the raw name, and matchesFolded
// on the name already case-folded. Both must give the expected answer.
class WildcardPatternTest : public QObject {
    Q_OBJECT

private slots:
    // Highlights of the table: "*.*" also matches names without a dot, "*." matches only names
    // without an extension, "?" matches exactly one character (a dot included), ";" separates
    // alternatives whose blanks are trimmed and whose empty parts are skipped, and an empty
    // pattern matches nothing.
    void matches_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("star-dot-star-name-with-dot") << "*.*"
                                                     << "game.nes" << true;
        QTest::newRow("star-dot-star-name-without-dot") << "*.*"
                                                        << "readme" << true;
        QTest::newRow("star-dot-star-hidden-name") << "*.*"
                                                   << ".hidden" << true;
        QTest::newRow("star-dot-star-two-dots") << "*.*"
                                                << "a.tar.gz" << true;
        QTest::newRow("star-alone") << "*"
                                    << "readme" << true;
        QTest::newRow("extension") << "*.nes"
                                   << "game.nes" << true;
        QTest::newRow("extension-longer-name") << "*.nes"
                                               << "game.nesx" << false;
        QTest::newRow("extension-is-last-dot") << "*.gz"
                                               << "a.tar.gz" << true;
        QTest::newRow("case-ignored-in-pattern") << "*.NES"
                                                 << "game.nes" << true;
        QTest::newRow("case-ignored-in-name") << "*.nes"
                                              << "GAME.NES" << true;
        // Case is ignored beyond ASCII too: "Ä" matches "ä".
        QTest::newRow("case-ignored-beyond-ascii") << "*.ÄBC"
                                                   << "x.äbc" << true;
        QTest::newRow("exact-name") << "readme"
                                    << "README" << true;
        QTest::newRow("exact-name-is-whole") << "read"
                                             << "readme" << false;
        QTest::newRow("question-one-character") << "?.txt"
                                                << "a.txt" << true;
        QTest::newRow("question-not-none") << "?.txt"
                                           << ".txt" << false;
        QTest::newRow("question-not-two") << "?.txt"
                                          << "ab.txt" << false;
        QTest::newRow("question-in-extension") << "*.n?s"
                                               << "game.nes" << true;
        QTest::newRow("question-matches-dot") << "a?b"
                                              << "a.b" << true;
        // The first "*" must give characters back for "banana" to match.
        QTest::newRow("star-backtracks") << "*a*a*"
                                         << "banana" << true;
        // The pattern needs four a's and "banana" has three, so every way of backtracking fails.
        QTest::newRow("star-runs-out") << "*a*a*a*a"
                                       << "banana" << false;
        QTest::newRow("joined-first") << "*.txt;*.nes"
                                      << "notes.txt" << true;
        QTest::newRow("joined-second") << "*.txt;*.nes"
                                       << "game.nes" << true;
        QTest::newRow("joined-neither") << "*.txt;*.nes"
                                        << "game.bin" << false;
        QTest::newRow("joined-with-blanks") << "*.txt ; *.nes"
                                            << "game.nes" << true;
        // Only "*.txt" is left after the empty parts are skipped.
        QTest::newRow("joined-empty-part-ignored") << "*.txt;;"
                                                   << "game.nes" << false;
        // "game.*" also matches "game" with no dot at all, but not "games".
        QTest::newRow("name-dot-star-without-extension") << "game.*"
                                                         << "game" << true;
        QTest::newRow("name-dot-star-with-extension") << "game.*"
                                                      << "game.nes" << true;
        QTest::newRow("name-dot-star-other-name") << "game.*"
                                                  << "games" << false;
        // A trailing dot restricts the match to names without an extension.
        QTest::newRow("trailing-dot-no-extension") << "*."
                                                   << "readme" << true;
        QTest::newRow("trailing-dot-with-extension") << "*."
                                                     << "game.nes" << false;
        QTest::newRow("empty-matches-nothing") << ""
                                               << "readme" << false;
        QTest::newRow("blanks-and-separators-match-nothing") << " ; "
                                                             << "readme" << false;
    }
    void matches() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        const WildcardPattern compiled(pattern);
        QCOMPARE(compiled.matches(name), expected);
        // matchesFolded expects a name already folded by toCaseFolded, and must agree with matches
        // on every row.
        QCOMPARE(compiled.matchesFolded(name.toCaseFolded()), expected);
    }
};

} // namespace tamrack::testing

// No QApplication is created, since only string matching is tested.
QTEST_APPLESS_MAIN(tamrack::testing::WildcardPatternTest)
#include "wildcard_pattern_test.moc"
