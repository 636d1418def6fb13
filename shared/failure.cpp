/*
 * Builds Failure values from failure numbers and errno codes, and carries them as exceptions.
 * MakeFailure pairs a number with its fixed text. FailureFromErrno maps an errno onto a number and
 * keeps the errno itself as systemCode. ThrowFailure, ThrowErrno and ThrowIfFailed wrap a Failure
 * in a FailureError, whose report text is made once at construction. CurrentFailure turns the
 * exception being handled back into a Failure.
 */
#include "failure.h"

#include <cerrno>
#include <new>

namespace tamrack {

namespace {

// Any number not listed here gets the generic application-defined text.
const char* textOf(std::int32_t number) {
    switch (number) {
    case FailureNumber::OutOfMemory:
        return "Out of memory";
    case FailureNumber::ListFull:
        return "List is full";
    case FailureNumber::BadFileName:
        return "Bad file name or number";
    case FailureNumber::FileNotFound:
        return "File not found";
    case FailureNumber::DeviceIoError:
        return "Device I/O error";
    case FailureNumber::DiskFull:
        return "Disk full";
    case FailureNumber::InputPastEndOfFile:
        return "Input past end of file";
    case FailureNumber::TooManyFiles:
        return "Too many files";
    case FailureNumber::DeviceUnavailable:
        return "Device unavailable";
    case FailureNumber::PermissionDenied:
        return "Permission denied";
    case FailureNumber::DiskNotReady:
        return "Disk not ready";
    case FailureNumber::PathFileAccessError:
        return "Path/File access error";
    case FailureNumber::PathNotFound:
        return "Path not found";
    default:
        return "Application-defined or object-defined error";
    }
}

// Several codes share one number: EACCES, EPERM and EROFS all read as Permission denied, and only
// systemCode tells them apart. Unlisted codes fall to PathFileAccessError.
std::int32_t numberForErrno(int errnoValue) {
    switch (errnoValue) {
    case ENOMEM:
        return FailureNumber::OutOfMemory;
    case ENOENT:
        return FailureNumber::FileNotFound;
    case ENOTDIR:
        return FailureNumber::PathNotFound;
    case ENAMETOOLONG:
    case EINVAL:
        return FailureNumber::BadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureNumber::PermissionDenied;
    case EIO:
        return FailureNumber::DeviceIoError;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return FailureNumber::DiskFull;
    case EMFILE:
    case ENFILE:
        return FailureNumber::TooManyFiles;
    case ENXIO:
    case ENODEV:
        return FailureNumber::DeviceUnavailable;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
        return FailureNumber::DiskNotReady;
#endif
    default:
        return FailureNumber::PathFileAccessError;
    }
}

} // namespace

Failure MakeFailure(std::int32_t number) {
    return Failure{number, textOf(number)};
}

Failure FailureFromErrno(int errnoValue) {
    Failure failure = MakeFailure(numberForErrno(errnoValue));
    failure.systemCode = errnoValue;
    return failure;
}

std::string ErrorReportText(const Failure& failure) {
    // The sign position: a blank, or the minus sign that to_string already writes.
    const std::string digits = std::to_string(failure.number);
    // Number 53 gives "Error 53- File not found"; -5 gives "Error-5- " followed by the generic
    // text, because to_string already supplies the minus sign.
    return "Error" + (failure.number < 0 ? digits : " " + digits) + "- " + failure.text;
}

FailureError::FailureError(Failure failure)
    : m_failure(std::move(failure)), m_what(ErrorReportText(m_failure)) {}

void ThrowFailure(std::int32_t number) {
    throw FailureError(MakeFailure(number));
}

void ThrowErrno(int errnoValue) {
    throw FailureError(FailureFromErrno(errnoValue));
}

// An empty optional returns without throwing.
void ThrowIfFailed(std::optional<Failure> failure) {
    if (failure) {
        throw FailureError(std::move(*failure));
    }
}

// This must be called inside a catch block, because a bare throw with no exception being handled
// calls std::terminate. Any exception other than these two types leaves this function unchanged.
Failure CurrentFailure() {
    try {
        throw;
    } catch (const FailureError& error) {
        return error.failure();
    } catch (const std::bad_alloc&) {
        return MakeFailure(FailureNumber::OutOfMemory);
    }
}

} // namespace tamrack
