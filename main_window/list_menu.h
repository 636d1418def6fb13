#pragma once

#include <QModelIndex>

class QListView;

namespace tamrack {

// The list of hits' context menu: every action the list has (QWidget::actions(), in the order
// they were added), each enabled only while a line is selected, and enabled again once the menu
// is gone so that a shortcut among them keeps working. Call once; actions added later appear in
// it too.
void InstallListMenu(QListView& list);

// The selected line, or an invalid index: the line that the list's actions work on. The current
// row is not asked: after a click with Ctrl the current row can be unselected, and acting on a
// line the user did not select would surprise.
QModelIndex SelectedRow(const QListView& list);

} // namespace tamrack
