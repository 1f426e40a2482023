#pragma once
// Everything that attaches the manager to a service's console: finding the console window,
// Ctrl+C as a console control event, and keys typed into the console's input buffer.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <mutex>

// A process has at most one console, so every AttachConsole of the process happens under this
// lock. Process creation takes it too: a child created while the manager is attached to a
// service's console would share that console instead of getting its own.
std::mutex& ConsoleAttachLock();

// The window of the console processId is attached to; 0 when it has none or cannot be reached.
HWND ConsoleWindowOfProcess(uint32_t processId);

enum class CtrlCResult {
    Raised,
    NotAttached,  // the console could not be reached, or the event not raised
    NoHandler,    // the system refused the manager's handler: raising it would end the manager
};
// Raises Ctrl+C in processId's console, for every process attached to it, the manager included:
// it stays attached until its own handler has seen the event, within three seconds. Blocks
// meanwhile without dispatching messages: never on the UI thread.
CtrlCResult SendCtrlCToConsole(uint32_t processId);

struct ConsoleKey {
    WORD VirtualKey;
    wchar_t Character;
};
// Types each key (a press and a release) into processId's console input.
bool WriteKeysToConsole(uint32_t processId, std::initializer_list<ConsoleKey> keys);

// Takes QuickEdit off processId's console input, the other modes kept: with it on, a click into a
// shown console starts a selection that holds up the service's output until a key is pressed.
// Text can still be marked and copied through the console's own menu.
bool DisableQuickEdit(uint32_t processId);

// What a user at the console would do to end a service: Ctrl+C, then Y and Enter (which also
// answer the "terminate batch job (Y/N)?" question of a run file). Where the system refused the
// manager's console control handler, Ctrl+C is left out and the log says so once a run.
void SendStopKeys(uint32_t processId);

// Start-up, before the first launch: a GUI program has no use for Ctrl+C, and the stop's control
// events must never end it. An ignore flag inherited from the parent is cleared, so services never
// inherit it.
void InstallCtrlEventShield();
