#pragma once
// The notification-area icon: added with the window, added again when the taskbar is
// re-created, balloons through the version-3 behaviour.
#include <windows.h>
#include <shellapi.h>

#include <string>

struct BalloonRecord {
    std::wstring title, text;
    int iconKind = 0;
    UINT timeoutMs = 0;
};

class TrayIcon {
public:
    // callbackMessage reaches owner with the mouse message in lParam.
    bool Add(HWND owner, UINT id, HICON icon, const std::wstring& tooltip, UINT callbackMessage);
    // After "TaskbarCreated": the icon again, as it was.
    bool Readd();
    bool Remove();
    // A new picture for the icon (after a DPI change); the caller keeps owning both.
    bool SetIcon(HICON icon);
    bool Added() const { return added_; }
    // iconKind 0 none, 1 information, 2 warning, 3 error; other values count as 1.
    bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs);

    // The last balloon the notification area accepted, as it was handed over.
    const BalloonRecord& LastBalloon() const { return last_; }

    // The registered message the shell broadcasts when the taskbar is re-created.
    static UINT TaskbarCreatedMessage();

private:
    NOTIFYICONDATAW BaseData() const;
    HWND owner_ = nullptr;
    UINT id_ = 0;
    HICON icon_ = nullptr;
    std::wstring tooltip_;
    UINT callback_ = 0;
    bool added_ = false;
    BalloonRecord last_;
};
