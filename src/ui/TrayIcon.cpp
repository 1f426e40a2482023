#include "ui/TrayIcon.h"

#include <cwchar>

namespace {
void CopyCut(wchar_t* dest, size_t capacity, const std::wstring& text) {
    // The shell's fields are fixed arrays: a longer text is cut, never overrun.
    wcsncpy(dest, text.c_str(), capacity - 1);
    dest[capacity - 1] = L'\0';
}
}  // namespace

UINT TrayIcon::TaskbarCreatedMessage() {
    static UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

NOTIFYICONDATAW TrayIcon::BaseData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = id_;
    return data;
}

bool TrayIcon::Add(HWND owner, UINT id, HICON icon, const std::wstring& tooltip, UINT callbackMessage) {
    owner_ = owner;
    id_ = id;
    icon_ = icon;
    tooltip_ = tooltip;
    callback_ = callbackMessage;
    return Readd();
}

bool TrayIcon::Readd() {
    if (!owner_) return false;
    NOTIFYICONDATAW data = BaseData();
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.hIcon = icon_;
    data.uCallbackMessage = callback_;
    CopyCut(data.szTip, ARRAYSIZE(data.szTip), tooltip_);
    added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return added_;
}

bool TrayIcon::SetIcon(HICON icon) {
    icon_ = icon;
    if (!added_) return false;
    NOTIFYICONDATAW data = BaseData();
    data.uFlags = NIF_ICON;
    data.hIcon = icon_;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool TrayIcon::Remove() {
    if (!added_) return false;
    NOTIFYICONDATAW data = BaseData();
    added_ = false;
    return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

bool TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs) {
    NOTIFYICONDATAW data = BaseData();
    data.uVersion = NOTIFYICON_VERSION;  // version 3
    if (!Shell_NotifyIconW(NIM_SETVERSION, &data)) return false;
    if (iconKind < 0 || iconKind > 3) iconKind = 1;
    data = BaseData();
    data.uFlags = NIF_INFO;
    CopyCut(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), title);
    CopyCut(data.szInfo, ARRAYSIZE(data.szInfo), text);
    data.dwInfoFlags = (DWORD)iconKind;
    data.uTimeout = timeoutMs;
    bool shown = Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
    if (shown) last_ = BalloonRecord{data.szInfoTitle, data.szInfo, iconKind, timeoutMs};
    // Later updates carry the usual flags again.
    data = BaseData();
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.hIcon = icon_;
    data.uCallbackMessage = callback_;
    CopyCut(data.szTip, ARRAYSIZE(data.szTip), tooltip_);
    Shell_NotifyIconW(NIM_MODIFY, &data);
    return shown;
}
