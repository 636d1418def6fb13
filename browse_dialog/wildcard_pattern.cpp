/*
 * Compiles a ";"-separated pattern text into case-folded alternatives and tests names against
 * them. The constructor turns a trailing "." into a flag and strips it, and it marks ".*" endings.
 * matchesFolded tries each alternative in order: first with its full glob, then, for a ".*"
 * ending, with that suffix cut off.
 */
#include "browse_dialog/wildcard_pattern.h"

namespace tamrack {

namespace {

// "*" and "?" against a whole name. Backtracks only to the last "*", which keeps it linear
// enough for the short patterns people type.
bool globMatches(QStringView glob, QStringView name) {
    qsizetype g = 0;
    qsizetype n = 0;
    qsizetype starGlob = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (g < glob.size() && glob[g] == QLatin1Char('*')) {
            starGlob = g++;
            starName = n;
        } else if (g < glob.size() && (glob[g] == QLatin1Char('?') || glob[g] == name[n])) {
            ++g;
            ++n;
        } else if (starGlob >= 0) {
            // A mismatch after a "*" lets that star swallow one more name character and retries
            // from just after it. For "a*c" against "abc", 'c' fails on 'b', so the star takes 'b'
            // and 'c' then matches 'c'.
            g = starGlob + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (g < glob.size() && glob[g] == QLatin1Char('*')) {
        ++g;
    }
    return g == glob.size();
}

} // namespace

WildcardPattern::WildcardPattern(const QString& text) {
    const QStringList parts = text.toCaseFolded().split(QLatin1Char(';'));
    for (const QString& part : parts) {
        QString glob = part.trimmed();
        if (glob.isEmpty()) {
            continue;
        }
        Alternative alternative;
        if (glob.endsWith(QLatin1String(".*"))) {
            alternative.extensionOptional = true;
        } else if (glob.size() > 1 && glob.endsWith(QLatin1Char('.'))) {
            alternative.noDotOnly = true;
            glob.chop(1);
        }
        alternative.glob = glob;
        m_alternatives.push_back(alternative);
    }
}

bool WildcardPattern::matches(QStringView name) const {
    return matchesFolded(name.toString().toCaseFolded());
}

bool WildcardPattern::matchesFolded(QStringView foldedName) const {
    for (const Alternative& alternative : m_alternatives) {
        const QStringView glob = alternative.glob;
        if (alternative.noDotOnly && foldedName.contains(QLatin1Char('.'))) {
            continue;
        }
        if (globMatches(glob, foldedName)) {
            return true;
        }
        if (alternative.extensionOptional && globMatches(glob.chopped(2), foldedName)) {
            return true;
        }
    }
    return false;
}

} // namespace tamrack
