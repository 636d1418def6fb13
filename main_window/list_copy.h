#pragma once

class QListView;

namespace tamrack {

// Lets the user copy from the list of hits: the platform's copy keys (Ctrl+C) and "Copy" among
// the list's actions (its menu shows them) put the selected match line on the clipboard exactly
// as the list shows it; "Copy Offset" puts its hit's offset alone, as the line writes it, ready
// for a hex editor's go-to box. With no line selected nothing is copied. Selecting a line still
// changes nothing. Call once, after the list has its model.
void InstallListCopy(QListView& list);

} // namespace tamrack
