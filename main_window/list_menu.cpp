#include "list_menu.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QListView>
#include <QMenu>

namespace tamrack {

QModelIndex SelectedRow(const QListView& list) {
    const QItemSelectionModel* selection = list.selectionModel();
    if (selection == nullptr) {
        return {};
    }
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

void InstallListMenu(QListView& list) {
    auto* const menu = new QMenu(&list);
    menu->setObjectName(QStringLiteral("lstFoundMenu"));
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, menu,
                     [&list, menu](const QPoint& where) {
                         // The selection is read when the menu opens: a model reset (Clear
                         // List) drops it without a signal.
                         const bool hasLine = SelectedRow(list).isValid();
                         menu->clear(); // the list owns the actions; the menu only shows them
                         for (QAction* action : list.actions()) {
                             action->setEnabled(hasLine);
                             menu->addAction(action);
                         }
                         menu->popup(list.viewport()->mapToGlobal(where));
                     });
    QObject::connect(menu, &QMenu::aboutToHide, &list, [&list] {
        for (QAction* action : list.actions()) {
            action->setEnabled(true);
        }
    });
}

} // namespace tamrack
