// The Windows error codes that the file layer meets, on the program's one numbering.

#include "shared/failure.h"

#include <gtest/gtest.h>

#include <ostream>
#include <windows.h>

namespace tamrack {
namespace {

// One row: a Windows error code and the failure number it is expected to map to; the name only
// labels the test.
struct WindowsErrorCase {
    const char* name;
    DWORD error;
    std::int32_t number;
};

void PrintTo(const WindowsErrorCase& row, std::ostream* out) {
    *out << row.name;
}

class FailureFromWindowsErrorTest : public ::testing::TestWithParam<WindowsErrorCase> {};

// Each row checks the mapped failure against MakeFailure of the expected number, and separately
// that systemCode still holds the original Windows code.
TEST_P(FailureFromWindowsErrorTest, MapsOntoTheNumbering) {
    const WindowsErrorCase& row = GetParam();
    const Failure failure = FailureFromWindowsError(row.error);
    EXPECT_EQ(failure, MakeFailure(row.number));
    // The code itself stays with the failure, for whoever must tell two codes of one number
    // apart (a reader that has gone, among other write failures).
    EXPECT_EQ(failure.systemCode, static_cast<int>(row.error));
}

// Distinct codes often share a number: access denied, sharing, lock and write-protect violations
// all expect 70, and a missing path or network path both expect 76. The last row is a code outside
// the table, which must fall to 75, the same number as pipe busy and not supported.
const WindowsErrorCase WindowsErrorCases[] = {
    {"file_not_found", ERROR_FILE_NOT_FOUND, 53},
    {"path_not_found", ERROR_PATH_NOT_FOUND, 76},
    {"network_path_not_found", ERROR_BAD_NETPATH, 76},
    {"access_denied", ERROR_ACCESS_DENIED, 70},
    {"sharing_violation", ERROR_SHARING_VIOLATION, 70},
    {"lock_violation", ERROR_LOCK_VIOLATION, 70},
    {"write_protected", ERROR_WRITE_PROTECT, 70},
    {"too_many_open_files", ERROR_TOO_MANY_OPEN_FILES, 67},
    {"invalid_name", ERROR_INVALID_NAME, 52},
    {"name_too_long", ERROR_FILENAME_EXCED_RANGE, 52},
    {"not_enough_memory", ERROR_NOT_ENOUGH_MEMORY, 7},
    {"out_of_memory", ERROR_OUTOFMEMORY, 7},
    {"crc", ERROR_CRC, 57},
    {"read_fault", ERROR_READ_FAULT, 57},
    {"io_device", ERROR_IO_DEVICE, 57},
    {"disk_full", ERROR_DISK_FULL, 61},
    {"handle_disk_full", ERROR_HANDLE_DISK_FULL, 61},
    {"handle_eof", ERROR_HANDLE_EOF, 62},
    {"invalid_drive", ERROR_INVALID_DRIVE, 68},
    {"device_not_connected", ERROR_DEVICE_NOT_CONNECTED, 68},
    {"network_name_deleted", ERROR_NETNAME_DELETED, 68},
    {"not_ready", ERROR_NOT_READY, 71},
    {"no_media", ERROR_NO_MEDIA_IN_DRIVE, 71},
    {"pipe_busy", ERROR_PIPE_BUSY, 75},
    {"not_supported", ERROR_NOT_SUPPORTED, 75},
    {"unknown", 0xDEADu, 75},
};

// ValuesIn runs one test per table row, each named by its name field.
INSTANTIATE_TEST_SUITE_P(Table, FailureFromWindowsErrorTest, ::testing::ValuesIn(WindowsErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tamrack
