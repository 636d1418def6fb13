#include "browse_command.h"

#include "browse_dialog/frm_browse.h"
#include "browse_dialog/mdl_browse.h"
#include "browse_dialog/platform_file_system_source.h"

#include <QLineEdit>

namespace tamrack {

void RunBrowseCommand(QLineEdit& txtPath) {
    const std::unique_ptr<FileSystemSource> source = MakePlatformFileSystemSource();
    RunBrowseCommand(txtPath, *source);
}

void RunBrowseCommand(QLineEdit& txtPath, FileSystemSource& source) {
    {
        // A new dialog for each showing, gone before the result is read.
        frmBrowse dialog(source);
        dialog.exec();
    }
    if (mdlBrowse::BrowseCancelled == 0) {
        txtPath.setText(mdlBrowse::BrowsePath);
    }
}

} // namespace tamrack
