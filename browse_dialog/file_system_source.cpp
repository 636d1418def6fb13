#include "file_system_source.h"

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
    return best.isEmpty() ? QStringLiteral("/") : best;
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
