#include "ui/TrayIcon.h"

#include "ui/TrayIconTestHooks.h"

#include "base/LateCalls.h"
#include "base/Trace.h"

#include <cwchar>
#include <utility>

namespace {
void CopyCut(wchar_t* dest, size_t capacity, const std::wstring& text) {
    // The shell's fields are fixed arrays: a longer text is cut, never overrun.
    wcsncpy(dest, text.c_str(), capacity - 1);
    dest[capacity - 1] = L'\0';
}

// Every call to the shell goes through this, so tests can put a shell of their own in front.
TrayShellCall& Shell() {
    static TrayShellCall call = Late::Shell_NotifyIconW;
    return call;
}

BOOL SystemMessageFilter(HWND window, UINT message, DWORD action) {
    return ChangeWindowMessageFilterEx(window, message, action, nullptr);
}

TrayMessageFilterCall& MessageFilter() {
    static TrayMessageFilterCall call = SystemMessageFilter;
    return call;
}
}  // namespace

void SetTrayShellCallForTests(TrayShellCall call) { Shell() = call ? std::move(call) : Late::Shell_NotifyIconW; }
void SetTrayMessageFilterCallForTests(TrayMessageFilterCall call) {
    MessageFilter() = call ? std::move(call) : SystemMessageFilter;
}

UINT TrayIcon::TaskbarCreatedMessage() {
    static UINT message = RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

TrayIcon::~TrayIcon() { StopRetry(); }

NOTIFYICONDATAW TrayIcon::BaseData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner_;
    data.uID = id_;
    return data;
}

NOTIFYICONDATAW TrayIcon::UsualData() const {
    NOTIFYICONDATAW data = BaseData();
    // With version 4 the shell shows the tooltip only when asked to.
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
    data.hIcon = icon_;
    data.uCallbackMessage = callback_;
    CopyCut(data.szTip, ARRAYSIZE(data.szTip), tooltip_);
    return data;
}

bool TrayIcon::Add(HWND owner, UINT id, HICON icon, const std::wstring& tooltip, UINT callbackMessage) {
    owner_ = owner;
    id_ = id;
    icon_ = icon;
    tooltip_ = tooltip;
    callback_ = callbackMessage;
    // An elevated manager would not hear "TaskbarCreated" from an Explorer that runs without
    // elevation (User Interface Privilege Isolation filters it), and the icon would stay lost
    // after Explorer restarts.
    MessageFilter()(owner, TaskbarCreatedMessage(), MSGFLT_ALLOW);
    return Readd();
}

bool TrayIcon::Readd() {
    if (!owner_) return false;
    NOTIFYICONDATAW data = UsualData();
    added_ = Shell()(NIM_ADD, &data) != FALSE;
    if (!added_) {
        // An add can fail on a busy shell that took the icon all the same: then it answers to
        // a modify, and adding again would fail for ever.
        data = UsualData();
        added_ = Shell()(NIM_MODIFY, &data) != FALSE;
    }
    if (!added_) {
        StartRetry();
        return false;
    }
    StopRetry();
    data = BaseData();
    data.uVersion = NOTIFYICON_VERSION_4;
    version4_ = Shell()(NIM_SETVERSION, &data) != FALSE;
    return true;
}

void CALLBACK TrayIcon::OnRetryTimer(HWND, UINT, UINT_PTR id, DWORD) { reinterpret_cast<TrayIcon*>(id)->Readd(); }

void TrayIcon::StartRetry() {
    // The timer's id is this object, which the timer procedure gets back.
    if (!retrying_ && owner_)
        retrying_ = SetTimer(owner_, reinterpret_cast<UINT_PTR>(this), RetryMs, OnRetryTimer) != 0;
}

void TrayIcon::StopRetry() {
    if (retrying_) KillTimer(owner_, reinterpret_cast<UINT_PTR>(this));
    retrying_ = false;
}

bool TrayIcon::SetIcon(HICON icon) {
    icon_ = icon;
    if (!added_) return false;
    NOTIFYICONDATAW data = BaseData();
    data.uFlags = NIF_ICON;
    data.hIcon = icon_;
    return TRACE_IF_WIN32_BOOL_FALSE(Shell()(NIM_MODIFY, &data)) != FALSE;
}

bool TrayIcon::Remove() {
    StopRetry();
    if (!added_) return false;
    NOTIFYICONDATAW data = BaseData();
    added_ = false;
    return Shell()(NIM_DELETE, &data) != FALSE;
}

bool TrayIcon::ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs) {
    // The behaviour version was set with the add; no icon, no balloon.
    if (!added_) return false;
    if (iconKind < 0 || iconKind > 3) iconKind = 1;
    NOTIFYICONDATAW data = BaseData();
    data.uFlags = NIF_INFO;
    CopyCut(data.szInfoTitle, ARRAYSIZE(data.szInfoTitle), title);
    CopyCut(data.szInfo, ARRAYSIZE(data.szInfo), text);
    data.dwInfoFlags = (DWORD)iconKind;
    data.uTimeout = timeoutMs;
    bool shown = Shell()(NIM_MODIFY, &data) != FALSE;
    // Later updates carry the usual flags again.
    data = UsualData();
    TRACE_IF_WIN32_BOOL_FALSE(Shell()(NIM_MODIFY, &data));
    return shown;
}
