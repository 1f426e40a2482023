#pragma once
// The in-process tests' own OpenWithShell, linked in place of the program's: it asks the stand-in
// a test set, and the shell itself when none is set.
#include <windows.h>
#include <shellapi.h>

#include <functional>

using ShellOpenStandIn = std::function<bool(SHELLEXECUTEINFOW*)>;
// Null puts the shell back.
void SetShellOpenStandIn(ShellOpenStandIn standIn);
