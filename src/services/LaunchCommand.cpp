#include "services/LaunchCommand.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "base/LateCalls.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "services/LaunchCalls.h"

const wchar_t ScriptPathVariable[] = L"VELMO_PY_SCRIPT";
const wchar_t BatchPathVariable[] = L"VELMO_BATCH_FILE";

namespace {

// "\x", "\\server\share\x" and "C:\x" (also "C:x", relative to drive C's own directory) are left
// to the system; anything else is relative to the executable's directory.
bool IsRelativeToRunDirectory(const std::wstring& path) {
    if (path.empty() || path[0] == L'\\' || path[0] == L'/') return false;
    return !(path.size() >= 2 && path[1] == L':');
}


std::wstring Variable(const wchar_t* name) {
    DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    DWORD got = GetEnvironmentVariableW(name, value.data(), needed);
    value.resize(got < needed ? got : 0);
    return value;
}

// The entries of a list such as %PATH%, without blanks around them or the quotes a folder with
// a ";" needs; empty entries dropped.
std::vector<std::wstring> ListEntries(const std::wstring& list) {
    std::vector<std::wstring> entries;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = at;
        bool quoted = false;
        std::wstring entry;
        for (; end < list.size() && (quoted || list[end] != L';'); ++end) {
            if (list[end] == L'"')
                quoted = !quoted;
            else
                entry += list[end];
        }
        entry = TrimBlanks(entry);
        if (!entry.empty()) entries.push_back(entry);
        at = end + 1;
    }
    return entries;
}

}  // namespace

std::wstring FindPyLauncher(const std::wstring& workingDirectory) {
    std::vector<std::wstring> folders;
    if (!workingDirectory.empty() && NeedCurrentDirectoryForExePathW(L"py")) folders.push_back(workingDirectory);
    for (std::wstring& entry : ListEntries(Variable(L"PATH"))) folders.push_back(std::move(entry));
    if (std::wstring windows = SharedWindowsFolder(); !windows.empty()) folders.push_back(windows);
    std::wstring extensions = Variable(L"PATHEXT");
    // The interpreter's own list when the variable is not set.
    if (extensions.empty()) extensions = L".COM;.EXE;.BAT;.CMD";
    const std::vector<std::wstring> suffixes = ListEntries(extensions);
    for (const std::wstring& folder : folders) {
        const std::wstring stem = folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + L"py";
        for (const std::wstring& suffix : suffixes)
            if (FileExists(stem + suffix)) return stem + suffix;
    }
    return {};
}

std::wstring AbsoluteRunFile(const std::wstring& path) {
    if (!IsRelativeToRunDirectory(path)) return path;
    // The interpreter resolves a relative batch file against the working directory it is given,
    // which is the run file's folder, not the manager's: only a full path names the file there.
    const std::wstring joined = RunDirectory() + L"\\" + path;
    DWORD needed = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return joined;
    std::wstring full(needed, L'\0');
    DWORD got = GetFullPathNameW(joined.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return joined;
    full.resize(got);
    return full;
}

std::wstring ScriptCommandLine() {
    // The interpreter replaces %VELMO_PY_SCRIPT% once and, inside the quotes, takes the value's
    // blanks, & | ^ ( ) and % literally, so the path reaches py as one argument whatever it
    // holds. /v:off keeps a "!" in the path literal even where delayed expansion is switched on
    // for the user. /d keeps the user's AutoRun commands from running before the service. (Wine's
    // cmd expands a %NAME% again when the value holds one; Windows does not.)
    return std::wstring(L"/d /v:off /c py \"%") + ScriptPathVariable + L"%\"";
}

std::wstring BatchCommandLine() {
    // With /s the interpreter takes off exactly the outer pair of quotes, whatever lies between
    // them, and runs "%VELMO_BATCH_FILE%" quoted: its value is taken as the ".py" path is.
    return std::wstring(L"/d /v:off /s /c \"\"%") + BatchPathVariable + L"%\"\"";
}

LaunchCommand CommandForRunFile(const std::wstring& runFile) {
    const std::wstring path = AbsoluteRunFile(runFile);
    LaunchCommand command{path, std::nullopt, ServiceWorkingDirectory(path), std::nullopt};
    const wchar_t* extension = Late::PathFindExtensionW(path.c_str());
    // Only a lower-case ".py" counts, as before. A batch file counts in any letter case, as it
    // does for the system, which would otherwise hand its path to the interpreter unquoted.
    if (wcscmp(extension, L".py") == 0) {
        command.Application = CommandInterpreterPath();
        command.CommandLine = ScriptCommandLine();
        command.Extra = ExtraVariable{ScriptPathVariable, path};
        command.NeedsPy = true;
    } else if (_wcsicmp(extension, L".cmd") == 0 || _wcsicmp(extension, L".bat") == 0) {
        command.Application = CommandInterpreterPath();
        command.CommandLine = BatchCommandLine();
        command.Extra = ExtraVariable{BatchPathVariable, path};
    }
    if (command.Extra && command.Application.empty()) command.Refusal = ERROR_ENVVAR_NOT_FOUND;
    return command;
}
