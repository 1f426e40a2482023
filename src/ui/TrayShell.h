#pragma once
// The tray icon's calls to the shell. A file of their own, so that the in-process tests can link
// theirs in its place (a refusing shell, a recorder).
#include <windows.h>
#include <shellapi.h>

// Shell_NotifyIconW.
BOOL CallTrayShell(DWORD message, NOTIFYICONDATAW* data);
// ChangeWindowMessageFilterEx without its optional result record.
BOOL LetMessageThrough(HWND window, UINT message, DWORD action);
