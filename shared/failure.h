#pragma once

// How a failure travels: one way in each layer.
//
// - At the system calls a failure is a value. The wrappers that make them (posix_io.h, the
//   settings file's storage, the browse dialog's file-system source, the command line's output
//   buffer) return it, as std::optional<Failure> or beside their result in a small struct; they
//   never throw, and no errno leaves them. The Failure keeps the system's own code, so a caller
//   can still tell a reader that has gone (EPIPE) from a disk that is full.
// - Through the search, a failure that ends the work in hand is thrown as FailureError, the one
//   exception that carries a failure. The searched file is read beneath the engine's chunked
//   scan, which knows nothing of failures, and an exception cannot be taken for the end of the
//   file the way a read that returned 0 could.
// - A scan's sink never throws. A sink that meets a failure (a full list, no memory for a row,
//   an output that failed) keeps it, stores and prints nothing more, and ends the scan by
//   answering 0 at its next yield. Whoever ran the scan takes the failure from the sink
//   afterwards; it comes before a failure of any read that the scan made meanwhile.
// - At the top of each command (the window's Search, the byte viewer's read, tamrack-scan's
//   work on one file and its output) one catch turns what was thrown into the report, through
//   CurrentFailure(): the one place where running out of memory becomes Error 7. Browse has
//   nothing thrown at it: its failures are values up to the dialog that reports them.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace tamrack {

// The program's one numbering of failures. The numbers are the classic ones, so a user who has
// met "Error 53" elsewhere knows what it means.
namespace FailureNumber {
inline constexpr std::int32_t OutOfMemory = 7;
// The list of hits has reached the most rows it can show.
inline constexpr std::int32_t ListFull = 9;
inline constexpr std::int32_t BadFileName = 52;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t DeviceIoError = 57;
inline constexpr std::int32_t DiskFull = 61;
inline constexpr std::int32_t InputPastEndOfFile = 62;
inline constexpr std::int32_t TooManyFiles = 67;
inline constexpr std::int32_t DeviceUnavailable = 68;
inline constexpr std::int32_t PermissionDenied = 70;
inline constexpr std::int32_t DiskNotReady = 71;
inline constexpr std::int32_t PathFileAccessError = 75;
inline constexpr std::int32_t PathNotFound = 76;
} // namespace FailureNumber

// A failure: its number and its message text, and the system's own code it came from (errno, or
// on Windows GetLastError), 0 where it came from no system call.
struct Failure {
    std::int32_t number = 0;
    std::string text;
    int systemCode = 0;

    // Equal when the user sees the same: two system codes can stand for one failure.
    friend bool operator==(const Failure& a, const Failure& b) {
        return a.number == b.number && a.text == b.text;
    }
};

// The failure with `number` and that number's own text.
Failure MakeFailure(std::int32_t number);

// The failure for an errno value, mapped onto the numbering above; it keeps the value.
Failure FailureFromErrno(int errnoValue);

#ifdef _WIN32
// The failure for a Windows error code (GetLastError), mapped onto the numbering above; it keeps
// the code.
Failure FailureFromWindowsError(std::uint32_t windowsError);
[[noreturn]] void ThrowWindowsError(std::uint32_t windowsError);
#endif

// "Error 53- File not found": the word, the number with its sign position (a blank for zero and
// positive numbers, "-" for negative ones), "- " and the text.
std::string ErrorReportText(const Failure& failure);

// Carries a Failure from the place that meets it to the handler that reports it.
class FailureError : public std::exception {
public:
    explicit FailureError(Failure failure);
    const Failure& failure() const noexcept { return m_failure; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Failure m_failure;
    std::string m_what;
};

[[noreturn]] void ThrowFailure(std::int32_t number);
[[noreturn]] void ThrowErrno(int errnoValue);
// Throws `failure`, when there is one, as FailureError: where a failure returned by a system
// call's wrapper enters the search.
void ThrowIfFailed(std::optional<Failure> failure);

// Only inside a catch block: the failure that the exception being handled stands for. A
// FailureError gives its own; std::bad_alloc is 7 (Out of memory). Any other exception is no
// failure of ours and is thrown on.
Failure CurrentFailure();

} // namespace tamrack
