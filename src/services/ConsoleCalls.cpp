#include "services/ConsoleCalls.h"

#include <windows.h>

bool AttachToConsoleOf(uint32_t processId) { return AttachConsole(processId) != FALSE; }

void DetachFromConsole() { FreeConsole(); }

bool RaiseCtrlCInConsole() { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != FALSE; }
