#include "list_copy.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>

namespace tamrack {

namespace {

// The selected line, or nothing. The current row is not asked: after a click with Ctrl the
// current row can be unselected, and copying a line the user did not select would surprise.
QString selectedLine(const QListView& list) {
    const QItemSelectionModel* selection = list.selectionModel();
    if (selection == nullptr) {
        return {};
    }
    const QModelIndexList rows = selection->selectedIndexes();
    if (rows.isEmpty()) {
        return {};
    }
    return rows.first().data(Qt::DisplayRole).toString();
}

void copyToClipboard(const QString& text) {
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

} // namespace

QString OffsetOfMatchLine(const QString& line) {
    const qsizetype dash = line.indexOf(QLatin1Char('-'));
    return dash < 0 ? line : line.left(dash);
}

void InstallListCopy(QListView& list) {
    auto* const copyLine = new QAction(QStringLiteral("Copy"), &list);
    copyLine->setObjectName(QStringLiteral("copyLine"));
    copyLine->setShortcut(QKeySequence::Copy);
    // Only while the list has the focus: Ctrl+C in the text boxes keeps copying their text.
    copyLine->setShortcutContext(Qt::WidgetShortcut);
    list.addAction(copyLine);
    QObject::connect(copyLine, &QAction::triggered, &list,
                     [&list] { copyToClipboard(selectedLine(list)); });

    auto* const copyOffset = new QAction(QStringLiteral("Copy Offset"), &list);
    copyOffset->setObjectName(QStringLiteral("copyOffset"));
    QObject::connect(copyOffset, &QAction::triggered, &list,
                     [&list] { copyToClipboard(OffsetOfMatchLine(selectedLine(list))); });

    auto* const menu = new QMenu(&list);
    menu->setObjectName(QStringLiteral("lstFoundMenu"));
    menu->addAction(copyLine);
    menu->addAction(copyOffset);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, menu,
                     [&list, menu, copyLine, copyOffset](const QPoint& where) {
                         // The selection is read when the menu opens: a model reset (Clear
                         // List) drops it without a signal.
                         const bool hasLine = !selectedLine(list).isEmpty();
                         copyLine->setEnabled(hasLine);
                         copyOffset->setEnabled(hasLine);
                         menu->popup(list.viewport()->mapToGlobal(where));
                     });
    // The Copy action also carries Ctrl+C, which must not stay disabled once the menu is gone.
    QObject::connect(menu, &QMenu::aboutToHide, copyLine, [copyLine, copyOffset] {
        copyLine->setEnabled(true);
        copyOffset->setEnabled(true);
    });
}

} // namespace tamrack
