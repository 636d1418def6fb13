#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tamrack {

// A file list's name pattern, matched the way Windows matches file names:
// - "*" stands for any run of characters (also none), "?" for exactly one character;
// - several patterns may be joined by ";" (blanks around each are ignored), and a name matches
//   when it matches any of them;
// - a pattern ending in ".*" also matches a name without that extension, so "*.*" matches every
//   name, with or without a dot, and "read.*" matches "read";
// - a pattern ending in "." matches only names without a dot, so "*." lists the names without
//   an extension;
// - case is ignored.
// A text with no pattern in it (empty, or only blanks and ";") matches nothing.
class WildcardPattern {
public:
    explicit WildcardPattern(const QString& text);

    bool matches(QStringView name) const;

    // The same for a name already passed through QString::toCaseFolded(); a list that filters
    // the same names again and again folds them once.
    bool matchesFolded(QStringView foldedName) const;

private:
    struct Alternative {
        QString glob;                   // folded, without the trailing "." rule
        bool noDotOnly = false;         // ended in ".": the name must have no dot
        bool extensionOptional = false; // ended in ".*": the glob without ".*" matches as well
    };
    QList<Alternative> m_alternatives;
};

} // namespace tamrack
