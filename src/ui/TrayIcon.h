#pragma once
// The notification-area icon: added with the window and added again until the shell takes it
// (a shell that is not ready yet at logon refuses it), and again when the taskbar is
// re-created. Right after each add it asks for the version-4 behaviour, which also brings the
// keyboard events (Enter or Space on the icon, Shift+F10 or the menu key).
#include <windows.h>
#include <shellapi.h>

#include <string>

class TrayIcon {
public:
    // The retry period while the shell refuses the icon.
    static constexpr UINT RetryMs = 2000;

    ~TrayIcon();
    // callbackMessage reaches owner with the event in LOWORD(lParam) and the anchor point in wParam.
    bool Add(HWND owner, UINT id, HICON icon, const std::wstring& tooltip, UINT callbackMessage);
    // After "TaskbarCreated", and by the retry timer: the icon again, as it was.
    bool Readd();
    bool Remove();
    // A new picture for the icon (after a DPI change); the caller keeps owning both.
    bool SetIcon(HICON icon);
    // Whether the shell took the version-4 behaviour: the menu then comes with WM_CONTEXTMENU.
    bool Version4() const { return version4_; }
    // iconKind 0 none, 1 information, 2 warning, 3 error; other values count as 1.
    bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs);

    // The registered message the shell broadcasts when the taskbar is re-created.
    static UINT TaskbarCreatedMessage();

private:
    NOTIFYICONDATAW BaseData() const;
    NOTIFYICONDATAW UsualData() const;
    void StartRetry();
    void StopRetry();
    static void CALLBACK OnRetryTimer(HWND, UINT, UINT_PTR id, DWORD);

    HWND owner_ = nullptr;
    UINT id_ = 0;
    HICON icon_ = nullptr;
    std::wstring tooltip_;
    UINT callback_ = 0;
    bool added_ = false;
    bool version4_ = false;
    bool retrying_ = false;
};
