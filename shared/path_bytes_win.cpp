#include "path_bytes.h"

#include "native_path.h"

#include <windows.h>

namespace tamrack {

std::string ExecutableFolderBytes() {
    // The name's length is not known beforehand, and may pass MAX_PATH in a long-path folder; a
    // buffer that was too small comes back filled to its end.
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (got == 0) {
            return {};
        }
        if (got < name.size()) {
            name.resize(got);
            break;
        }
        if (name.size() >= 0x8000) {
            return {}; // longer than any path the system takes
        }
        name.resize(name.size() * 2);
    }
    const auto separator = name.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return {};
    }
    // "C:\" keeps its backslash: "C:" alone names the current folder of drive C.
    const bool atRoot = separator == 2 && name[1] == L':';
    name.resize(atRoot ? separator + 1 : separator);
    return Utf8FromUtf16(name);
}

} // namespace tamrack
