/*
 * Adds the list's two copy actions. Copy puts the selected line's text on the clipboard, and Copy
 * Offset puts only its hit's offset, written by WriteOffsetText. Both act on SelectedRow, and with
 * nothing selected they leave the clipboard as it was.
 */
#include "list_copy.h"

#include "found_list_model.h"
#include "list_menu.h"
#include "search/match_line.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListView>

namespace tamrack {

namespace {

QString selectedLine(const QListView& list) {
    const QModelIndex row = SelectedRow(list);
    return row.isValid() ? row.data(Qt::DisplayRole).toString() : QString();
}

// The offset of the selected line's hit, written as its line writes it.
QString selectedOffset(const QListView& list) {
    const auto* found = qobject_cast<const FoundListModel*>(list.model());
    const QModelIndex row = SelectedRow(list);
    // Any other model, or a row from another model, gives no offset instead of a wrong hit.
    if (found == nullptr || !row.isValid() || row.model() != found) {
        return {};
    }
    char digits[MaxOffsetDigits];
    const char* end = WriteOffsetText(digits, found->hitAt(row.row()).byteOffset);
    // WriteOffsetText returns the end of the digits it wrote, so end minus digits is the length
    // and no terminating zero is needed.
    return QString::fromLatin1(digits, end - digits);
}

void copyToClipboard(const QString& text) {
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

} // namespace

void InstallListCopy(QListView& list) {
    auto* const copyLine = new QAction(QStringLiteral("Copy"), &list);
    copyLine->setObjectName(QStringLiteral("copyLine"));
    copyLine->setShortcut(QKeySequence::Copy);
    // Only while the list has the focus: Ctrl+C in the text boxes keeps copying their text.
    copyLine->setShortcutContext(Qt::WidgetShortcut);
    list.addAction(copyLine);
    QObject::connect(copyLine, &QAction::triggered, &list,
                     [&list] { copyToClipboard(selectedLine(list)); });

    // This action has no shortcut; it is reached through the list's menu.
    auto* const copyOffset = new QAction(QStringLiteral("Copy Offset"), &list);
    copyOffset->setObjectName(QStringLiteral("copyOffset"));
    list.addAction(copyOffset);
    QObject::connect(copyOffset, &QAction::triggered, &list,
                     [&list] { copyToClipboard(selectedOffset(list)); });
}

} // namespace tamrack
