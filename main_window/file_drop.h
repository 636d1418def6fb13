#pragma once

#include <QList>
#include <QString>
#include <QUrl>

class QLineEdit;
class QWidget;

namespace tamrack {

// Lets the user drop a file onto the window: its full path replaces the text of `pathBox` as if
// typed (one step that Undo takes back). Of several dropped items the first decides: a local
// file is taken, a folder or anything that is not a local file refuses the whole drop, and the
// drag shows the refusal. The drop is taken anywhere on the window, the text boxes included;
// text dragged without URLs keeps the boxes' own behaviour. Call once, after the controls exist.
void InstallFileDrop(QWidget& window, QLineEdit& pathBox);

// The path that a drop of `urls` puts into the path box, in the platform's separators; empty
// when the drop is refused.
QString DroppedFilePath(const QList<QUrl>& urls);

} // namespace tamrack
