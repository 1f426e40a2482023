#include "ui/TrayShell.h"

BOOL CallTrayShell(DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data); }

BOOL LetMessageThrough(HWND window, UINT message, DWORD action) {
    return ChangeWindowMessageFilterEx(window, message, action, nullptr);
}
