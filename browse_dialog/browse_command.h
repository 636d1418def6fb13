#pragma once

class QLineEdit;

namespace tamrack {

class FileSystemSource;

// The main window's Browse command: shows the browse dialog modally, with no owner, and waits
// until it is closed; only when mdlBrowse::BrowseCancelled is then 0 does it copy
// mdlBrowse::BrowsePath, unchanged, into `txtPath`. It sets neither variable itself.
void RunBrowseCommand(QLineEdit& txtPath);

// The same on the file system `source`, for tests.
void RunBrowseCommand(QLineEdit& txtPath, FileSystemSource& source);

} // namespace tamrack
