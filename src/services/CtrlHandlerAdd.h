#pragma once
// The one call that adds the manager's console control handler. It has a file of its own so that
// a test build of the manager can link its own in its place (tests/seams) and meet a system that
// refuses the handler.
#include <windows.h>

// True when handler was added to this process's table.
bool AddConsoleCtrlHandler(PHANDLER_ROUTINE handler);
