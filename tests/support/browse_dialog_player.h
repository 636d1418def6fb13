#pragma once

// Plays the user on the Browse dialog through the seam in browse_dialog/browse_command.h: the
// dialog reaches the test fully built, so the test acts on it without waiting for a modal loop.
// Message boxes have their own seam (modal_answerer.h).

#include "browse_dialog/browse_command.h"
#include "browse_dialog/frm_browse.h"

#include <QPointer>

#include <functional>
#include <utility>

namespace tamrack::testing {

// A runner that shows the dialog as exec() does, but returns instead of entering its loop: it
// hands the shown dialog to `act`, which plays the user, and closes the dialog if `act` left it
// open (a failed check inside `act` returns early), so the command goes on as after a close.
inline BrowseDialogRunner PlayBrowseDialog(std::function<void(frmBrowse&)> act) {
    return [act = std::move(act)](frmBrowse& dialog) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        const QPointer<frmBrowse> guard(&dialog);
        act(dialog);
        if (guard && guard->isVisible()) {
            guard->close();
        }
    };
}

} // namespace tamrack::testing
