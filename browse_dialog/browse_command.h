#pragma once

class QLineEdit;

namespace tamrack {

// The main window's Browse command: shows the browse dialog modally and, when a file was
// chosen, puts its path into `txtPath`.
void RunBrowseCommand(QLineEdit& txtPath);

} // namespace tamrack
