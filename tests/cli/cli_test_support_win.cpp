// Runs the built program as a child process on Windows (under Wine in CI).

#include "cli_test_support.h"

#include "tests/support/test_files.h"

#include <stdexcept>
#include <windows.h>

namespace tamrack::cli::testing {

namespace {

// One argument quoted as CommandLineToArgvW and the C runtime read it back: backslashes are
// literal except before a quote, where they and the quote are escaped.
std::wstring quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        text.push_back(c);
    }
    text.append(2 * backslashes, L'\\');
    text.push_back(L'"');
    return text;
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return m_handle; }
    HANDLE* put() { return &m_handle; }
    void reset() {
        if (m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr) {
            CloseHandle(m_handle);
        }
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

HANDLE createInheritable(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(test_files::Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

RunResult runProgram(const std::vector<std::string>& arguments, const std::string& input,
                     ProgramOutput output) {
    const TempFolder streams;
    const std::string outPath = streams.path() + "/out";
    const std::string errPath = streams.path() + "/err";
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle inputRead;
    Handle inputWrite;
    Handle outputRead;
    Handle outputWrite;
    if (!CreatePipe(inputRead.put(), inputWrite.put(), &inherit, 0) ||
        !CreatePipe(outputRead.put(), outputWrite.put(), &inherit, 0)) {
        throw std::runtime_error("CreatePipe failed");
    }
    // Only the program holds these ends; nobody will ever read its output pipe.
    SetHandleInformation(inputWrite.get(), HANDLE_FLAG_INHERIT, 0);
    outputRead.reset();
    Handle outFile(output == ProgramOutput::File ? createInheritable(outPath)
                                                 : INVALID_HANDLE_VALUE);
    Handle errFile(createInheritable(errPath));

    // The program's path is the build machine's; Wine finds it through its drive Z:.
    std::wstring commandLine = quoted(test_files::Wide(TAMRACK_SCAN_PROGRAM));
    for (const auto& argument : arguments) {
        commandLine += L" " + quoted(test_files::Wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead.get();
    startup.hStdOutput = output == ProgramOutput::File ? outFile.get() : outputWrite.get();
    startup.hStdError = errFile.get();
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &child)) {
        throw std::runtime_error("cannot start " TAMRACK_SCAN_PROGRAM);
    }
    CloseHandle(child.hThread);
    inputRead.reset();
    outputWrite.reset();
    outFile.reset();
    errFile.reset();
    // The program may stop reading early; a failed write then ends the input.
    std::size_t done = 0;
    while (done < input.size()) {
        DWORD written = 0;
        if (!WriteFile(inputWrite.get(), input.data() + done,
                       static_cast<DWORD>(input.size() - done), &written, nullptr)) {
            break;
        }
        done += written;
    }
    inputWrite.reset();
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hProcess);
    RunResult result;
    result.status = static_cast<int>(exitCode);
    result.out = output == ProgramOutput::File ? readWholeFile(outPath) : std::string();
    result.err = readWholeFile(errPath);
    return result;
}

} // namespace tamrack::cli::testing
