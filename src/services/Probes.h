#pragma once
// A service's identity (its process id with the process's creation time) and its console window.
#include <windows.h>

#include <cstdint>

#include "base/UniqueHandle.h"
#include "services/ServiceState.h"

// The slot's process, opened with access (query and wait access always added), when a live
// process has the slot's id and creation time; empty otherwise, as when the id has passed to
// another program. While the handle is open the id cannot pass on.
UniqueHandle OpenServiceProcess(const ServiceSlot& slot, DWORD access = 0);
// The test of whether a service runs.
bool IsServiceAlive(const ServiceSlot& slot);
// Whether any service runs; asks each in the table's order until one does.
bool AnyServiceAlive();
HWND FindProcessWindow(uint32_t processId);
// Shows a hidden console and brings it to the front, or hides a shown one, then refreshes the
// controls; nothing once the exit has begun.
void ToggleConsoleWindow(int serviceIndex);
// Hides the console without waiting and without touching the controls: the exit's way.
void HideConsoleWindow(int serviceIndex);
