/*
 * Passes the shell's open to the late-loaded ShellExecuteExW, turning its BOOL into bool.
 */
#include "app/ShellOpen.h"

#include "base/LateCalls.h"

bool OpenWithShell(SHELLEXECUTEINFOW* info) { return Late::ShellExecuteExW(info) != FALSE; }
