#include "path_text.h"

#include "shared/path_bytes.h"

#include <QCoreApplication>

namespace tamrack {

QString PathFromBytes(QByteArrayView bytes) {
    return QString::fromStdU16String(
        DecodePathBytes(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))));
}

QByteArray PathToBytes(const QString& path) {
    const std::string bytes = EncodePathText(std::u16string_view(
        reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size())));
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString PathFromLocalUrl(const QUrl& url) {
    if (!url.isLocalFile()) {
        return {};
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        // A file on another machine ("//server/share"); its name is not ours to decode.
        return url.toLocalFile();
    }
    // Fully encoded, the path is ASCII with every other byte percent-encoded, as it came.
    QString path =
        PathFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
#ifdef Q_OS_WIN
    // "file:///C:/Games/x.nes" has the path "/C:/Games/x.nes"; the drive starts the file's.
    if (path.size() > 2 && path[0] == QLatin1Char('/') && path[2] == QLatin1Char(':')) {
        path.remove(0, 1);
    }
#endif
    return path;
}

QString ExecutableFolder() {
    const std::string folder = ExecutableFolderBytes();
    if (folder.empty()) {
        // No /proc (a bare chroot), or a Windows that cannot name the program's own file: Qt's
        // own guess is all there is.
        return QCoreApplication::applicationDirPath();
    }
    return PathFromBytes(QByteArrayView(folder.data(), static_cast<qsizetype>(folder.size())));
}

} // namespace tamrack
