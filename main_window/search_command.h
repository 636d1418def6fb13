#pragma once

#include "search/nibble_pattern.h"

#include <cstdint>

namespace tamrack {

class FoundListModel;
class SearchView;
struct Failure;

// The main window's Search command (cmdSearch_Click), in the window's own order: the search
// text is checked and normalised, the file is checked, then read and scanned piece by piece in
// the busy state, each hit listed in `list`, and the window made idle again. Every failure from
// the file's checks on ends in the error report ("Error 53- File not found"), after which the
// window is idle and the lines listed before the failure stay. It reads and changes the window
// only through its SearchView, so the whole command runs against a fake view in tests.
class SearchCommand {
public:
    // `searching` is the window's stop flag: the command sets it to 1 first, and to 0 when a
    // scan has ended and in the error report; the scan stops at its next yield once something
    // run by the view's events (Stop, a close) has set it to 0. All three must outlive run().
    SearchCommand(SearchView& view, FoundListModel& list, std::int16_t& searching);

    // Runs the command to its end. Throws nothing of the program's own failures; an exception
    // that is no failure of the program's goes on to the caller.
    void run();

private:
    void searchFile(const NibblePattern& pattern);
    void errorReport(const Failure& failure);

    SearchView& m_view;
    FoundListModel& m_list;
    std::int16_t& m_searching;
};

} // namespace tamrack
