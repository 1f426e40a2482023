#pragma once
// The operations of service control that the rest of the program calls.
#include <windows.h>
#include <cstdint>

#include "base/UniqueHandle.h"
#include "services/ServiceState.h"

// Probes.
bool IsProcessAlive(uint32_t processId);
// The slot's process, opened with access (query and wait access always added), when a live
// process has the slot's id and creation time; empty otherwise, as when the id has passed to
// another program. While the handle is open the id cannot pass on.
UniqueHandle OpenServiceProcess(const ServiceSlot& slot, DWORD access = 0);
// The test of whether a service runs.
bool IsServiceAlive(const ServiceSlot& slot);
HWND FindProcessWindow(uint32_t processId);
// Shows a hidden console and brings it to the front, or hides a shown one, then refreshes the
// controls; nothing once the exit has begun.
void ToggleConsoleWindow(int serviceIndex);
// Hides the console without waiting and without touching the controls: the exit's way.
void HideConsoleWindow(int serviceIndex);

// Sequences. The requests start a worker thread and return at once.
void RequestStart();
void RequestStop();
void StartServices();
void StopServices();
bool StartOneService(int serviceIndex);

// The sequences run only while open: the main window opens them once it is created, and the
// exit path closes them after its own stop, so no late request starts or stops anything. Their
// locks live as long as the process.
void OpenSequences();
void CloseSequences();
// A watchdog restart holds the start lock, so it never runs beside a start sequence. False
// while a start sequence holds it, or while the sequences are closed.
bool TryEnterStartLock();
void LeaveStartLock();

// Start-up: a GUI program has no use for Ctrl+C, and the stop's control events must never end it.
void InstallCtrlEventShield();
