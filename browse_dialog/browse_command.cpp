/*
 * Runs the main window's Browse command: it builds a browse dialog over a file system source and
 * lets a runner show it. After the dialog is destroyed, it copies the chosen path into the text
 * box only when mdlBrowse reports no cancel.
 */
#include "browse_dialog/browse_command.h"

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/platform_file_system_source.h"

#include <QLineEdit>

namespace tamrack {

void ShowBrowseDialogModally(frmBrowse& dialog) {
    dialog.exec();
}

void RunBrowseCommand(QLineEdit& txtPath, const BrowseDialogRunner& run) {
    // The platform source outlives the dialog that holds a reference to it, because the dialog is
    // destroyed inside the inner call.
    const std::unique_ptr<FileSystemSource> source = MakePlatformFileSystemSource();
    RunBrowseCommand(txtPath, *source, run);
}

void RunBrowseCommand(QLineEdit& txtPath, FileSystemSource& source, const BrowseDialogRunner& run) {
    {
        // A new dialog for each showing, gone before the result is read.
        frmBrowse dialog(source);
        run(dialog);
    }
    if (mdlBrowse::BrowseCancelled == 0) {
        txtPath.setText(mdlBrowse::BrowsePath);
    }
}

} // namespace tamrack
