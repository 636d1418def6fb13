// The Windows side of the failure numbering: error codes from GetLastError mapped onto the same
// numbers that failure.cpp gives errno values, so a failure reads the same on every system.

#include "failure.h"

#include <windows.h>

namespace tamrack {

namespace {

std::int32_t numberForWindowsError(std::uint32_t windowsError) {
    switch (windowsError) {
    case ERROR_FILE_NOT_FOUND:
        return FailureNumber::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return FailureNumber::PathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FailureNumber::TooManyFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    // ReplaceFileW's word for a file to be replaced that another program holds.
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return FailureNumber::PermissionDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
        return FailureNumber::BadFileName;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return FailureNumber::OutOfMemory;
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_DEVICE_NOT_CONNECTED:
        return FailureNumber::DeviceUnavailable;
    case ERROR_NOT_READY:
    case ERROR_NO_MEDIA_IN_DRIVE:
        return FailureNumber::DiskNotReady;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return FailureNumber::DeviceIoError;
    case ERROR_HANDLE_EOF:
        return FailureNumber::InputPastEndOfFile;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return FailureNumber::DiskFull;
    default:
        return FailureNumber::PathFileAccessError;
    }
}

} // namespace

Failure FailureFromWindowsError(std::uint32_t windowsError) {
    Failure failure = MakeFailure(numberForWindowsError(windowsError));
    // The codes of GetLastError all lie below 2^31.
    failure.systemCode = static_cast<int>(windowsError);
    return failure;
}

void ThrowWindowsError(std::uint32_t windowsError) {
    throw FailureError(FailureFromWindowsError(windowsError));
}

} // namespace tamrack
