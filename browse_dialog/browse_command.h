#pragma once

#include <functional>

class QLineEdit;

namespace tamrack {

class FileSystemSource;
class frmBrowse;

// Shows a new dialog and returns once it has been closed. The program's runner shows it modally
// (ShowBrowseDialogModally); a test hands the main window one that plays the user on the dialog
// in place of the modal loop, so no test has to wait for the dialog to come up.
using BrowseDialogRunner = std::function<void(frmBrowse& dialog)>;

// Shows `dialog` modally, with no owner, and waits until it is closed.
void ShowBrowseDialogModally(frmBrowse& dialog);

// The main window's Browse command: shows the browse dialog through `run` and, once it is
// closed, only when mdlBrowse::BrowseCancelled is then 0 copies mdlBrowse::BrowsePath,
// unchanged, into `txtPath`. It sets neither variable itself.
void RunBrowseCommand(QLineEdit& txtPath, const BrowseDialogRunner& run = ShowBrowseDialogModally);

// The same on the file system `source`, for tests.
void RunBrowseCommand(QLineEdit& txtPath, FileSystemSource& source,
                      const BrowseDialogRunner& run = ShowBrowseDialogModally);

} // namespace tamrack
