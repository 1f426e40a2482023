#pragma once
// The main window "Velmo-Bot 后台服务管理": its form and controls. Its design table, menu, tray
// icon and the hand-over from a second start each live in a file of their own.
#include <windows.h>

#include "app/ControlState.h"

// Creates the main window (visible, centred), its menu and its tray icon; runs the
// window-created steps.
bool CreateMainWindow();
HWND MainWindowHandle();
// A second start or the tray icon; once the exit has begun the window stays hidden.
void ShowMainWindow();

// Applied on the UI thread by the control hooks.
void ApplyControlInputs(const ControlInputs& in);
void LockMainControls();
void DisableMainConsoleButton(int serviceIndex);

const wchar_t* VersionText();

// One message of the UI thread's loop: the main window's keyboard navigation (Tab, Enter,
// Escape) first, else translated and dispatched.
void DispatchUiMessage(MSG& msg);
