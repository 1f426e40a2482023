#pragma once
// The main window's notification-area icon: its picture for the window's DPI, its events (the
// window back, or the menu) and its balloons.
#include <windows.h>

#include <string>

// Adds the icon for window, with a picture for dpi.
void AddTrayIcon(HWND window, UINT dpi);
// The icon's messages to window, the shell's re-created taskbar and a new DPI; true when
// handled, the result in *result. A new DPI is left to the window as well (false).
bool HandleTrayMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
void RemoveTrayIcon();
// The picture the icon shows now, made for the window's DPI.
HICON MainTrayIcon();

// A balloon at the tray icon; any thread. Returns whether the notification area took it.
bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs);
