#pragma once
// Whether the manager's icon is in the notification area: the shell answers a change that
// changes nothing only for an icon it holds.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

inline bool TrayIconPresent(HWND owner, const wchar_t* tip = L"Velmo-Bot 后台服务管理") {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcsncpy(data.szTip, tip, sizeof data.szTip / sizeof data.szTip[0] - 1);
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}
