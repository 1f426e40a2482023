#pragma once
// The tray icon's seam for tests (TrayShellStandIn.cpp, linked in place of the program's
// ui/TrayShell.cpp).
#include <windows.h>
#include <shellapi.h>

#include <functional>

// Every call the tray icon makes to the shell goes through this.
using TrayShellCall = std::function<BOOL(DWORD, NOTIFYICONDATAW*)>;
// Puts call in front of the shell (a refusing shell, a recorder); null puts the shell back.
void SetTrayShellCallForTests(TrayShellCall call);

// The call that lets a message through the window's message filter (ChangeWindowMessageFilterEx
// without its optional result record); null puts the system's back.
using TrayMessageFilterCall = std::function<BOOL(HWND, UINT, DWORD)>;
void SetTrayMessageFilterCallForTests(TrayMessageFilterCall call);
