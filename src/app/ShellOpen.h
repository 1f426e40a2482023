#pragma once
// The shell's open, in a file of its own so that the in-process tests can link their own in its
// place and see what is asked of the shell without a browser opening.
#include <windows.h>
#include <shellapi.h>

// ShellExecuteExW: true when the shell opened info's file.
bool OpenWithShell(SHELLEXECUTEINFOW* info);
