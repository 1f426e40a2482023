#include "ui/TrayShell.h"

#include "base/LateCalls.h"

BOOL CallTrayShell(DWORD message, NOTIFYICONDATAW* data) { return Late::Shell_NotifyIconW(message, data); }

BOOL LetMessageThrough(HWND window, UINT message, DWORD action) {
    return ChangeWindowMessageFilterEx(window, message, action, nullptr);
}
