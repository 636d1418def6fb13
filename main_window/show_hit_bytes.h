#pragma once

class QListView;

namespace tamrack {

// Lets the user see a hit's bytes: "Show Bytes" among the list's actions (its menu shows it), or
// a double-click on a line, shows the hit in a viewer of its file (one viewer a file) over the
// list's window. Enter is left to the window. Call once, after the list has its model.
void InstallShowHitBytes(QListView& list);

} // namespace tamrack
