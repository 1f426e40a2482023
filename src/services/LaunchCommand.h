#pragma once
// What starts a run file: the program, its command line, its working directory and the variable
// that carries the run file's path to the command interpreter.
#include <optional>
#include <string>

#include "services/Launcher.h"

struct LaunchCommand {
    std::wstring Application;
    std::optional<std::wstring> CommandLine;  // none: the application name is the command line
    std::wstring WorkingDirectory;
    std::optional<ExtraVariable> Extra;
    // Why it cannot be started, found before the system is asked; 0 when it can be tried.
    DWORD Refusal = 0;
    // A ".py" script, which only runs where the interpreter finds the Python launcher py.
    bool NeedsPy = false;
};

// A relative run file taken from the executable's directory, as a full path; others unchanged.
std::wstring AbsoluteRunFile(const std::wstring& path);

// The run file by its absolute path, started in its own directory: a program itself; a ".cmd" or
// ".bat" file, and a ".py" script (lower case only) through py, by %COMSPEC% with the path in a
// variable of the child's environment, so no character of the path can change what runs. With
// %COMSPEC% unset or empty such a run file is refused with ERROR_ENVVAR_NOT_FOUND, the error the
// system gives for a variable that is not in the environment.
LaunchCommand CommandForRunFile(const std::wstring& path);

// Where the command interpreter, started in workingDirectory, would find py: that folder (unless
// the system leaves the current directory out of the search), each folder of %PATH%, and the
// Windows folder, where the Python installer puts py.exe; each name with the extensions of
// %PATHEXT%. Empty when py is in none of them.
std::wstring FindPyLauncher(const std::wstring& workingDirectory);

// "/d /v:off /c py "%VELMO_PY_SCRIPT%"" with the script's path in that variable.
extern const wchar_t ScriptPathVariable[];
std::wstring ScriptCommandLine();
// "/d /v:off /s /c ""%VELMO_BATCH_FILE%""" with the batch file's path in that variable.
extern const wchar_t BatchPathVariable[];
std::wstring BatchCommandLine();
