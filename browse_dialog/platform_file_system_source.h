#pragma once

#include "browse_dialog/file_system_source.h"

#include <memory>

namespace tamrack {

// The file system of the system the program runs on.
std::unique_ptr<FileSystemSource> MakePlatformFileSystemSource();

} // namespace tamrack
