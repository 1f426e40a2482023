#include "services/Launcher.h"

#include "base/UniqueHandle.h"
#include "config/PathChecks.h"
#include "services/ConsoleControl.h"
#include "services/LaunchCommand.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceJob.h"
#include "services/LaunchCalls.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "timing/PumpingWait.h"

#include <memory>
#include <vector>

namespace {

// How long a process ended for not running may take to be gone.
constexpr DWORD kEndWaitMs = 5000;

struct EnvironmentStringsDeleter {
    void operator()(wchar_t* block) const { FreeEnvironmentStringsW(block); }
};

std::wstring_view VariableName(std::wstring_view entry) {
    // Entries such as "=C:=C:\bot" keep the drive's current directory; their name starts with "=".
    size_t eq = entry.find(L'=', 1);
    return entry.substr(0, eq == std::wstring_view::npos ? entry.size() : eq);
}

int CompareNames(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), (int)a.size(), b.data(), (int)b.size(), TRUE);
}

}  // namespace


std::wstring UpToLastBackslash(std::wstring_view path) {
    // UTF-16 has no trail unit that equals "\", so a code-page-936 character whose second byte is
    // 0x5C (乗 is 81 5C) can never be taken for one here.
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, slash + 1));
}

std::wstring ServiceWorkingDirectory(const std::wstring& path) {
    if (IsDirectory(path)) return path;
    return UpToLastBackslash(path);
}

std::wstring CommandInterpreterPath() {
    DWORD needed = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
    if (needed == 0) return {};
    std::wstring value(needed, L'\0');
    DWORD got = GetEnvironmentVariableW(L"COMSPEC", value.data(), needed);
    if (got == 0 || got >= needed) return {};
    value.resize(got);
    return value;
}

StartupShow StartupShowFor(LaunchWindow window) {
    if (window == LaunchWindow::Hidden) return {STARTF_USESHOWWINDOW, SW_HIDE};
    return {0, SW_SHOWNORMAL};
}

std::wstring EnvironmentBlockWith(const ExtraVariable& extra) {
    std::unique_ptr<wchar_t, EnvironmentStringsDeleter> strings(GetEnvironmentStringsW());
    const std::wstring added = extra.Name + L"=" + extra.Value;
    std::wstring block;
    bool placed = false;
    for (const wchar_t* p = strings.get(); p && *p; p += wcslen(p) + 1) {
        std::wstring_view entry(p);
        std::wstring_view name = VariableName(entry);
        int order = name.empty() || name[0] == L'=' ? CSTR_LESS_THAN : CompareNames(name, extra.Name);
        if (order == CSTR_EQUAL) continue;  // replaced by ours
        // The block stays sorted by name, as the system keeps it.
        if (!placed && order == CSTR_GREATER_THAN) {
            block.append(added).push_back(L'\0');
            placed = true;
        }
        block.append(entry).push_back(L'\0');
    }
    if (!placed) block.append(added).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

uint32_t LaunchProcess(const std::wstring& applicationName, const std::optional<std::wstring>& commandLine,
                       LaunchWindow window, const std::wstring& workingDirectory,
                       const std::optional<ExtraVariable>& extra, ServiceLaunch* service) {
    // An empty application name (no run file) names no file to start.
    if (applicationName.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    std::wstring directory = workingDirectory.empty() ? UpToLastBackslash(applicationName) : workingDirectory;
    // Nothing longer than MAX_PATH (its backslash included) can be a working directory; Windows'
    // CreateProcessW refuses one as an invalid directory name. Wine's corrupts its heap when given
    // one that ends in "\", so it is never passed.
    if (directory.size() + (directory.empty() || directory.back() == L'\\' ? 0 : 1) >= MAX_PATH) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    const StartupShow show = StartupShowFor(window);
    startup.dwFlags = show.Flags;
    startup.wShowWindow = show.ShowWindow;

    // CreateProcessW may write into the command line.
    std::vector<wchar_t> line;
    if (commandLine) line.assign(commandLine->c_str(), commandLine->c_str() + commandLine->size() + 1);
    std::wstring environment;
    DWORD flags = 0;
    if (extra) {
        environment = EnvironmentBlockWith(*extra);
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }
    // Suspended until it is in the job, so nothing it starts can escape the job.
    if (service && service->Job) flags |= CREATE_SUSPENDED;

    PROCESS_INFORMATION created{};
    DWORD error = 0;
    {
        std::lock_guard<std::mutex> noForeignConsole(ConsoleAttachLock());
        if (!CreateProcessW(applicationName.c_str(), commandLine ? line.data() : nullptr, nullptr, nullptr, FALSE,
                            flags, extra ? environment.data() : nullptr,
                            directory.empty() ? nullptr : directory.c_str(), &startup, &created))
            error = GetLastError();
    }
    UniqueHandle process(created.hProcess);
    UniqueHandle thread(created.hThread);
    if (!process) {
        SetLastError(error);
        return 0;
    }
    if (service) {
        service->CreationTime = ProcessCreationTime(process.get()).value_or(0);
        if (flags & CREATE_SUSPENDED) {
            service->OutsideJob = !AddToJob(service->Job, process.get());
            if (LetThreadRun(thread.get()) == (DWORD)-1) {
                // A process that cannot be let run would stay suspended for ever.
                error = GetLastError();
                TerminateProcess(process.get(), error);
                WaitForSingleObject(process.get(), kEndWaitMs);
                service->CreationTime = 0;
                SetLastError(error);
                return 0;
            }
        }
    }
    if (service) service->Process = std::move(process);
    return created.dwProcessId;
}

bool LaunchService(const std::wstring& path, ServiceSlot& slot, LaunchNotes* notes, void (*created)(int),
                   int serviceIndex) {
    const LaunchCommand command = CommandForRunFile(path);
    ServiceLaunch launch{slot.Job.get()};
    DWORD error = command.Refusal;
    // Without py the interpreter would start, say so in a console nobody sees, and end.
    const bool noPy = !error && command.NeedsPy && FindPyLauncher(command.WorkingDirectory).empty();
    if (error || noPy) {
        slot.ProcessId = 0;
    } else {
        slot.ProcessId = LaunchProcess(command.Application, command.CommandLine, LaunchWindow::Hidden,
                                       command.WorkingDirectory, command.Extra, &launch);
        if (slot.ProcessId == 0) error = GetLastError();
    }
    slot.CreationTime = launch.CreationTime;
    if (slot.ProcessId) {
        slot.LaunchedAt = GetTickCount64();
        if (created) created(serviceIndex);
    }
    if (notes) *notes = LaunchNotes{error, launch.OutsideJob, AbsoluteRunFile(path), std::nullopt, noPy};
    const uint32_t processId = slot.ProcessId;
    // Ends early when the exit begins: the exit path stops the process whatever it found here.
    PumpingWaitUnless(ExitEvent(), Timings().LaunchSettleMs);
    // Held while the console is looked for: the id then still names the process launched.
    UniqueHandle process = OpenServiceProcess(slot);
    const HWND console = process ? FindProcessWindow(processId) : nullptr;
    slot.ConsoleWindow = console;
    if (console) DisableQuickEdit(processId);
    if (IsWindowVisible(console)) ShowWindowAsync(console, SW_HIDE);
    const bool alive = process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
    // Ended by itself within the wait: its exit code is all that tells why.
    DWORD code = 0;
    if (!alive && notes && launch.Process && WaitForSingleObject(launch.Process.get(), 0) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(launch.Process.get(), &code))
        notes->ExitCode = code;
    return alive;
}
