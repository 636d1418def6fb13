#pragma once

// Helpers shared by the desktop and accessibility tests of the main window.

#include "main_window/found_list_model.h"
#include "tests/support/window_test_support.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>

namespace tamrack::testing {

// The three hits the list is filled with, as it shows them.
inline const QStringList ListedLines = {QStringLiteral("0-  132435"), QStringLiteral("A-  031425"),
                                        QStringLiteral("1F0-  F3E4D5")};

inline void fillList(FoundListModel& model) {
    QByteArray bytes(0x200, '\0');
    const auto put = [&bytes](int at, std::array<char, 3> run) {
        for (int i = 0; i < 3; ++i) {
            bytes[at + i] = run[static_cast<std::size_t>(i)];
        }
    };
    put(0x0, {'\x13', '\x24', '\x35'});
    put(0xA, {'\x03', '\x14', '\x25'});
    put(0x1F0, {'\xF3', '\xE4', '\xD5'});
    const std::array<std::uint64_t, 3> offsets = {0x0, 0xA, 0x1F0};
    model.beginSearch("dragonw2.nes", BitChoice::Low, 3);
    HitBatch batch;
    batch.window = {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                    static_cast<std::size_t>(bytes.size())};
    batch.hits = offsets;
    batch.runLength = 3;
    model.append(batch);
    model.publish();
}

} // namespace tamrack::testing
