#pragma once
// Starting one service from its run file, hidden, in the run file's directory.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/UniqueHandle.h"
#include "services/ServiceState.h"

// What a launch found beyond its result.
struct LaunchNotes {
    // Why no process runs: the system's error code when none could be created, or the one created
    // was ended because it could not be let run. 0 when a process was created, also one that then
    // ended by itself.
    DWORD SystemError = 0;
    // The system refused to put the process into the service's job: it runs outside it.
    bool OutsideJob = false;
    // The run file as it was tried: by its full path when it was given relative.
    std::wstring RunFile;
    // A process was created and ended by itself within the launch's wait, with this code.
    std::optional<DWORD> ExitCode;
    // A ".py" run file where the command interpreter would find no py: nothing was started.
    bool NoPyLauncher = false;
};

// Launches the run file at path as CommandForRunFile says, with its window hidden, stores the new
// process id in the slot at once and, after a short wait, its console window (hidden). True when
// the process still lives. created, when given, runs as soon as the slot names the new process,
// before the wait.
bool LaunchService(const std::wstring& path, ServiceSlot& slot, LaunchNotes* notes = nullptr,
                   void (*created)(int serviceIndex) = nullptr, int serviceIndex = 0);

// An environment variable added to the child's inherited environment.
struct ExtraVariable {
    std::wstring Name;
    std::wstring Value;
};

// What launching a service adds: the process joins Job (when there is one) before it runs, and
// its CreationTime is recorded (see ServiceJob.h and ServiceSlot).
struct ServiceLaunch {
    HANDLE Job = nullptr;
    uint64_t CreationTime = 0;
    // Set when the system refused to put the process into Job.
    bool OutsideJob = false;
    // The new process, so its exit code can still be read once it has ended.
    UniqueHandle Process;
};

// A service's window starts hidden; any other process may leave its window to the program.
enum class LaunchWindow { Hidden, ProgramsChoice };

// Creates a process; 0, with the reason in GetLastError, when it could not be created, was ended
// because its first thread could not be let run, or was refused before the system was asked:
// ERROR_FILE_NOT_FOUND for an empty application name, ERROR_DIRECTORY (what CreateProcessW
// reports) for a working directory that does not fit MAX_PATH. No handle outlives the call but
// the process handle handed to service. An
// empty working directory means the application's own directory, or the manager's current
// directory when the application name has no backslash.
uint32_t LaunchProcess(const std::wstring& applicationName, const std::optional<std::wstring>& commandLine,
                       LaunchWindow window, const std::wstring& workingDirectory,
                       const std::optional<ExtraVariable>& extra = std::nullopt, ServiceLaunch* service = nullptr);

// The directory a service starts in: the path itself when it names a directory, else the path
// up to and including its last backslash (C:\mcl.cmd gives C:\), else empty.
std::wstring ServiceWorkingDirectory(const std::wstring& path);

// %COMSPEC%, or empty text.
std::wstring CommandInterpreterPath();

// The text up to and including the last backslash; empty when there is none.
std::wstring UpToLastBackslash(std::wstring_view path);

struct StartupShow {
    DWORD Flags;
    WORD ShowWindow;
};
// dwFlags and wShowWindow of the startup record.
StartupShow StartupShowFor(LaunchWindow window);

// An environment block (sorted, double-NUL-terminated) of this process's environment with
// extra added or replacing a variable of the same name.
std::wstring EnvironmentBlockWith(const ExtraVariable& extra);
