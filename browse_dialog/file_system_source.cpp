#include "browse_dialog/file_system_source.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tamrack {

namespace {

bool isAncestorOrSelf(const QString& root, const QString& folder) {
    if (!folder.startsWith(root)) {
        return false;
    }
    // "/data" holds "/data/games" but not "/database".
    return folder.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
           folder.at(root.size()) == QLatin1Char('/');
}

// "//server/share" for a folder on a Windows share that no drive letter is connected to (a program
// started from a share has its current folder there); "/" for anything else.
QString shareRootOf(const QString& folder) {
    if (folder.startsWith(QLatin1String("//"))) {
        const qsizetype serverEnd = folder.indexOf(QLatin1Char('/'), 2);
        if (serverEnd > 2 && serverEnd + 1 < folder.size()) {
            const qsizetype shareEnd = folder.indexOf(QLatin1Char('/'), serverEnd + 1);
            return shareEnd < 0 ? folder : folder.left(shareEnd);
        }
    }
    return QStringLiteral("/");
}

} // namespace

void SortNamesForListing(QStringList& names) {
    // Case-folding each name once keeps the comparisons cheap on a folder of 100,000 files.
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<std::size_t>(names.size()));
    for (QString& name : names) {
        keyed.emplace_back(name.toCaseFolded(), std::move(name));
    }
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto& entry : keyed) {
        names.push_back(std::move(entry.second));
    }
}

QString VolumeRootOf(const QList<Volume>& volumes, const QString& folder) {
    QString best;
    for (const Volume& volume : volumes) {
        const QString& root = volume.root;
        if (root.size() > best.size() && isAncestorOrSelf(root, folder)) {
            best = root;
        }
    }
    if (best.isEmpty()) {
        return shareRootOf(folder);
    }
    return best;
}

const Volume* FindVolume(const QList<Volume>& volumes, const QString& text) {
    for (const Volume& volume : volumes) {
        if (volume.designation == text) {
            return &volume;
        }
    }
    return nullptr;
}

} // namespace tamrack
