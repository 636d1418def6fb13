#include "file_system_source.h"

namespace tamrack {

namespace {

bool isAncestorOrSelf(const QString& root, const QString& folder) {
    if (!folder.startsWith(root)) {
        return false;
    }
    // "/work" holds "/work/main" but not "/workshop".
    return folder.size() == root.size() || root.endsWith(QLatin1Char('/')) ||
           folder.at(root.size()) == QLatin1Char('/');
}

} // namespace

QString FileSystemSource::volumeRootOf(const QString& folder) const {
    QString best;
    for (const Volume& volume : volumes()) {
        const QString& root = volume.root;
        if (root.size() > best.size() && isAncestorOrSelf(root, folder)) {
            best = root;
        }
    }
    return best.isEmpty() ? QStringLiteral("/") : best;
}

bool FileSystemSource::isDesignation(const QString& text) const {
    for (const Volume& volume : volumes()) {
        if (volume.designation == text) {
            return true;
        }
    }
    return false;
}

} // namespace tamrack
