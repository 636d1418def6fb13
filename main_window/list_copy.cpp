#include "list_copy.h"

#include "byte_viewer/byte_viewer.h"
#include "found_list_model.h"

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
QModelIndex selectedRow(const QListView& list) {
    const QItemSelectionModel* selection = list.selectionModel();
    if (selection == nullptr) {
        return {};
    }
    const QModelIndexList rows = selection->selectedIndexes();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

QString selectedLine(const QListView& list) {
    const QModelIndex row = selectedRow(list);
    return row.isValid() ? row.data(Qt::DisplayRole).toString() : QString();
}

void showBytes(QListView& list, const QModelIndex& row) {
    const auto* found = qobject_cast<const FoundListModel*>(list.model());
    if (found == nullptr || !row.isValid() || row.model() != found) {
        return;
    }
    ShowHitBytes(*list.window(), found->hitAt(row.row()));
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

    auto* const showHit = new QAction(QStringLiteral("Show Bytes"), &list);
    showHit->setObjectName(QStringLiteral("showBytes"));
    QObject::connect(showHit, &QAction::triggered, &list,
                     [&list] { showBytes(list, selectedRow(list)); });
    // A double-click, not `activated`: the view sends that for Enter too, and Enter in the list
    // presses the window's default button.
    QObject::connect(&list, &QAbstractItemView::doubleClicked, &list,
                     [&list](const QModelIndex& row) { showBytes(list, row); });

    auto* const menu = new QMenu(&list);
    menu->setObjectName(QStringLiteral("lstFoundMenu"));
    menu->addAction(copyLine);
    menu->addAction(copyOffset);
    menu->addAction(showHit);
    list.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&list, &QWidget::customContextMenuRequested, menu,
                     [&list, menu, copyLine, copyOffset, showHit](const QPoint& where) {
                         // The selection is read when the menu opens: a model reset (Clear
                         // List) drops it without a signal.
                         const bool hasLine = !selectedLine(list).isEmpty();
                         copyLine->setEnabled(hasLine);
                         copyOffset->setEnabled(hasLine);
                         showHit->setEnabled(hasLine);
                         menu->popup(list.viewport()->mapToGlobal(where));
                     });
    // The Copy action also carries Ctrl+C, which must not stay disabled once the menu is gone.
    QObject::connect(menu, &QMenu::aboutToHide, copyLine, [copyLine, copyOffset, showHit] {
        copyLine->setEnabled(true);
        copyOffset->setEnabled(true);
        showHit->setEnabled(true);
    });
}

} // namespace tamrack
