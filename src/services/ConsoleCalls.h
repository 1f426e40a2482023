#pragma once
// The console calls whose effects on this process Windows and Wine do not share. They have a file
// of their own so that a test build of the manager can link its own in their place (tests/seams)
// and meet Windows' behaviour under Wine.
#include <cstdint>

// AttachConsole: true when the manager is now attached to processId's console.
bool AttachToConsoleOf(uint32_t processId);
// FreeConsole.
void DetachFromConsole();
// GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) in the console the manager is attached to.
bool RaiseCtrlCInConsole();
