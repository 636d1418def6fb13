#pragma once

// The Qt tests' way to test_files.h's writer: a path as the window shows it, or as the file
// system's own bytes for names that are not text.

#include "tests/support/test_files.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string_view>

namespace tamrack::testing {

// Writes `bytes` as the whole file at `nativePath` (the name's bytes); fails the test program
// when any of it cannot be written.
inline void writeFile(const QByteArray& nativePath, const QByteArray& bytes) {
    test_files::WriteWholeFile(
        std::filesystem::path(nativePath.toStdString()),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The same for a path as text; returns the path, to pass on. Windows names are UTF-16, which the
// path takes whole; a narrow name there would be read in the ANSI code page.
inline QString writeFile(const QString& path, const QByteArray& bytes) {
#ifdef Q_OS_WIN
    test_files::WriteWholeFile(
        std::filesystem::path(path.toStdWString()),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
#else
    writeFile(QFile::encodeName(path), bytes);
#endif
    return path;
}

} // namespace tamrack::testing
