#pragma once

#include <cstdint>
#include <exception>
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

// A failure: its number and its message text.
struct Failure {
    std::int32_t number = 0;
    std::string text;

    friend bool operator==(const Failure&, const Failure&) = default;
};

// The failure with `number` and that number's own text.
Failure MakeFailure(std::int32_t number);

// The failure for an errno value, mapped onto the numbering above.
Failure FailureFromErrno(int errnoValue);

#ifdef _WIN32
// The failure for a Windows error code (GetLastError), mapped onto the numbering above.
Failure FailureFromWindowsError(std::uint32_t windowsError);
[[noreturn]] void ThrowWindowsError(std::uint32_t windowsError);
// An errno value that stands for the same failure, for the interfaces that carry errno values
// on every system (the command line's output errors); EPIPE for a reader that has gone.
int ErrnoFromWindowsError(std::uint32_t windowsError);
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

} // namespace tamrack
