#pragma once
// The operations of service control that the rest of the program calls.
#include <windows.h>
#include <cstdint>

// Probes.
bool IsProcessAlive(uint32_t processId);
HWND FindProcessWindow(uint32_t processId);
void ToggleConsoleWindow(int serviceIndex);

// Sequences. The requests start a worker thread and return at once.
void RequestStart();
void RequestStop();
void StartServices();
void StopServices();
bool StartOneService(int serviceIndex);

// The locks of the sequences: created by the main window, deleted by the exit path.
void CreateSequenceLocks();
void DeleteSequenceLocks();
// A watchdog restart holds the start lock, so it never runs beside a start sequence. False
// while a start sequence holds it, or outside the locks' lifetime.
bool TryEnterStartLock();
void LeaveStartLock();

// Start-up: a GUI program has no use for Ctrl+C, and the stop's control events must never end it.
void InstallCtrlEventShield();
