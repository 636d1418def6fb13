#pragma once

// The Qt side of shared/path_bytes.h: paths as QString, converted to and from the bytes the file
// system uses. Use these wherever a path crosses between QString and bytes (never
// QFile::encodeName or decodeName, which turn a byte that is not UTF-8 into U+FFFD for good).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>

namespace tamrack {

// The text of the path bytes `bytes`; each byte that is not UTF-8 becomes U+DC80 to U+DCFF.
QString PathFromBytes(QByteArrayView bytes);

// The bytes of the path `path`, exactly those it was decoded from.
QByteArray PathToBytes(const QString& path);

// The local path that a file URL names, with its bytes kept (QUrl::toLocalFile would replace
// a percent-encoded byte that is not UTF-8); empty when the URL is not a local file. On Windows
// a drive's path starts with its letter ("C:/Games/x.nes").
QString PathFromLocalUrl(const QUrl& url);

// The folder that holds the running executable, from its real path as bytes (on Windows from
// the module's own UTF-16 file name).
QString ExecutableFolder();

} // namespace tamrack
