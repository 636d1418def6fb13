#pragma once

#include "search/nibble_scan.h"

#include <QString>

namespace tamrack {

// What the Search command reads from the main window and does to it, and nothing else: the
// window (frm) implements it over its controls, a test over a record of the calls. Every call
// comes from the window's own thread, inside the command.
class SearchView {
public:
    virtual ~SearchView() = default;

    // The search text as typed (txtSearch), and where its normalised form is put back.
    virtual QString searchText() const = 0;
    virtual void setSearchText(const QString& text) = 0;
    // The name of the file to search, as typed (txtPath).
    virtual QString fileName() const = 0;
    // The bit choice (highbyte). Read once a search, as its scan starts: the check box is
    // disabled from then on, so a second read could only disagree through a fault.
    virtual BitChoice bitChoice() const = 0;

    // A modal message with OK, and a modal question with Yes (the default, true) and No, both
    // through the program's one message-box seam.
    virtual void tell(const QString& message) = 0;
    virtual bool ask(const QString& question) = 0;

    // The busy state (Stop the default, Search and the check box disabled, the busy pointer)
    // for the length of a scan, and the idle state after it.
    virtual void enterBusyState() = 0;
    virtual void enterIdleState() = 0;
    // Lets the window's pending events run: where Stop, Clear List, Browse, Exit and the close
    // run nested inside a scan.
    virtual void runEvents() = 0;
    // True once the window has accepted a close: a failure met afterwards is not reported.
    virtual bool isClosing() const = 0;
};

} // namespace tamrack
