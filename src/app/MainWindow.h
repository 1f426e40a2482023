#pragma once
// The main window "Velmo-Bot 后台服务管理": its form, the tray icon and the popup menu.
#include <windows.h>

#include <string>

#include "app/ControlState.h"

// Creates the main window (visible, centred) and its tray icon; runs the window-created steps.
bool CreateMainWindow();
HWND MainWindowHandle();

// Applied on the UI thread by the control hooks.
void ApplyControlInputs(const ControlInputs& in);
void LockMainControls();
void DisableMainConsoleButton(int serviceIndex);

// A balloon at the tray icon; any thread. Returns whether the notification area took it.
bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs);
// Opens the configured cloud management address in the default browser.
void OpenCloudPage();

const wchar_t* VersionText();
// The main window's class: one per installation directory, so a second start finds it.
std::wstring MainWindowClassName();
// Posted by a second start: show the window and bring it to the front.
UINT ActivateMessage();

// One message of the UI thread's loop: the main window's keyboard navigation (Tab, Enter,
// Escape) first, else translated and dispatched.
void DispatchUiMessage(MSG& msg);

void RemoveTrayIcon();
