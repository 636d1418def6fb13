#include "show_hit_bytes.h"

#include "byte_viewer/byte_viewer.h"
#include "found_list_model.h"
#include "list_menu.h"

#include <QAction>
#include <QListView>

namespace tamrack {

namespace {

void showBytes(QListView& list, const QModelIndex& row) {
    const auto* found = qobject_cast<const FoundListModel*>(list.model());
    if (found == nullptr || !row.isValid() || row.model() != found) {
        return;
    }
    ShowHitBytes(*list.window(), found->hitAt(row.row()));
}

} // namespace

void InstallShowHitBytes(QListView& list) {
    auto* const showHit = new QAction(QStringLiteral("Show Bytes"), &list);
    showHit->setObjectName(QStringLiteral("showBytes"));
    list.addAction(showHit);
    QObject::connect(showHit, &QAction::triggered, &list,
                     [&list] { showBytes(list, SelectedRow(list)); });
    // A double-click, not `activated`: the view sends that for Enter too, and Enter in the list
    // presses the window's default button.
    QObject::connect(&list, &QAbstractItemView::doubleClicked, &list,
                     [&list](const QModelIndex& row) { showBytes(list, row); });
}

} // namespace tamrack
