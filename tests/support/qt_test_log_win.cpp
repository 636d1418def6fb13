// Linked into every Qt test program on Windows. QtTest there writes its log to the debugger
// (OutputDebugString) unless standard error is a console, which it is not under ctest, and under
// Wine no QT_ variable of the Linux side reaches the program. Set before main, this sends the log
// to the standard output, where ctest shows it.

#include <QByteArray>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool LogToStandardOutput = qputenv("QT_FORCE_STDERR_LOGGING", "1");

} // namespace
