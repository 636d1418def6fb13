#pragma once

#include "browse_dialog/drive_combo.h"
#include "browse_dialog/file_list.h"
#include "browse_dialog/folder_list.h"
#include "fake_file_system_source.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace tamrack::testing {

// The folder tree most dialog tests browse: the process's current folder is /home/ann.
inline std::unique_ptr<FakeFileSystemSource> makeHomeTree() {
    auto source = std::make_unique<FakeFileSystemSource>(
        QStringList{"/top.nes", "/home/ann/Notes.TXT", "/home/ann/readme", "/home/ann/game.nes",
                    "/home/ann/.hidden", "/home/ann/roms/data.bin", "/home/bob/",
                    "/mnt/usb/photo.jpg"},
        QStringLiteral("/home/ann"));
    source->addVolume(QStringLiteral("/"));
    source->addVolume(QStringLiteral("/mnt/gone"), MakeFailure(FailureNumber::DeviceUnavailable));
    source->addVolume(QStringLiteral("/mnt/odd"), MakeFailure(FailureNumber::DeviceIoError));
    source->addVolume(QStringLiteral("/mnt/usb"));
    return source;
}

// The texts of a list's rows, joined by "|", so one comparison shows the whole list.
inline QString rowsOf(const QAbstractItemView& view) {
    QStringList texts;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        texts << view.model()->index(row, 0).data().toString();
    }
    return texts.join(QLatin1Char('|'));
}

inline QModelIndex rowWithText(const QAbstractItemView& view, const QString& text) {
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        const QModelIndex index = view.model()->index(row, 0);
        if (index.data().toString() == text) {
            return index;
        }
    }
    return {};
}

inline void clickRow(QAbstractItemView& view, const QModelIndex& index) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
}

inline void doubleClickRow(QAbstractItemView& view, const QModelIndex& index) {
    // The view opens on a double-click only over the row that the first press went to.
    const QPoint at = view.visualRect(index).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
}

} // namespace tamrack::testing
