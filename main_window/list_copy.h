#pragma once

class QListView;
class QString;

namespace tamrack {

// Lets the user copy from the list of hits: the platform's copy keys (Ctrl+C) and the context
// menu's "Copy" put the selected match line on the clipboard exactly as the list shows it;
// "Copy Offset" puts its offset alone, ready for a hex editor's go-to box. With no line selected
// nothing is copied and the menu's entries are disabled. "Show Bytes" in the menu, or a
// double-click on a line, shows the hit's bytes in a viewer of its file (one viewer a file).
// Selecting a line still changes nothing, and Enter is left to the window. Call once, after the
// list has its model.
void InstallListCopy(QListView& list);

// The offset of a match line: its text before the first "-" (the whole line when it has none).
QString OffsetOfMatchLine(const QString& line);

} // namespace tamrack
