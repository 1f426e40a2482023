#pragma once
// The main window "Velmo-Bot 后台服务管理": its form and controls. Its design table, menu, tray
// icon and the hand-over from a second start each live in a file of their own.
#include <windows.h>

#include <functional>

#include "app/ControlState.h"

class Form;

// Creates the main window (visible, centred), its menu and its tray icon; runs the
// window-created steps. Once the window is shown and drawn, onShown runs, before the controls
// made after it (what those need but the window does not); before the start-up worker begins,
// beforeWorker runs (what the worker needs).
bool CreateMainWindow(const std::function<void()>& onShown = nullptr,
                      const std::function<void()>& beforeWorker = nullptr);
HWND MainWindowHandle();
// The window's form; null before the main window exists and after it has been destroyed.
Form* MainForm();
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
