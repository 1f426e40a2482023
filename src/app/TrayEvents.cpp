#include "app/TrayEvents.h"

#include <windowsx.h>

#include <utility>

#include "../../res/resource.h"
#include "app/MainMenu.h"
#include "app/MainWindow.h"
#include "app/MainWindowDesign.h"
#include "base/UniqueHandle.h"
#include "services/ServiceState.h"
#include "ui/DpiImages.h"
#include "ui/TrayIcon.h"
#include "ui/UiThread.h"

namespace {

constexpr UINT WM_TRAY = WM_APP + 1;
constexpr UINT kTrayId = 1;

TrayIcon tray;
UniqueIcon trayIcon;

void OpenTrayMenu(HWND window, POINT at) {
    ShowTrayMenu(window, at);
    if (HWND live = MainWindowHandle()) PostMessageW(live, WM_NULL, 0, 0);
}

}  // namespace

void AddTrayIcon(HWND window, UINT dpi) {
    // The notification area shows small icons at the taskbar's scale, with one monitor the window's.
    trayIcon = LoadIconForDpi(IDI_APP, SM_CXSMICON, dpi);
    tray.Add(window, kTrayId, trayIcon.get(), kMainTitle, WM_TRAY);
}

bool HandleTrayMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_TRAY) {
        switch (LOWORD(lp)) {
        case WM_LBUTTONDBLCLK:
        case NIN_KEYSELECT:  // Enter or Space on the icon
            ShowMainWindow();
            break;
        case WM_RBUTTONUP:
            // A version-4 shell follows the release with WM_CONTEXTMENU: one menu, not two.
            if (!tray.Version4()) {
                POINT pt;
                GetCursorPos(&pt);
                OpenTrayMenu(window, pt);
            }
            break;
        case WM_CONTEXTMENU:  // the right click, Shift+F10 or the menu key; wParam is the anchor
            if (tray.Version4()) OpenTrayMenu(window, POINT{GET_X_LPARAM(wp), GET_Y_LPARAM(wp)});
            break;
        }
        *result = 0;
        return true;
    }
    if (msg == WM_DPICHANGED) {
        UniqueIcon icon = LoadIconForDpi(IDI_APP, SM_CXSMICON, HIWORD(wp));
        tray.SetIcon(icon.get());
        trayIcon = std::move(icon);
        return false;  // the form lays itself out for the new DPI
    }
    if (msg == TrayIcon::TaskbarCreatedMessage()) {
        if (!Exiting) tray.Readd();
        *result = 0;
        return true;
    }
    return false;
}

void RemoveTrayIcon() { tray.Remove(); }

bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs) {
    bool shown = false;
    RunOnUiThread([&] { shown = tray.ShowBalloon(title, text, iconKind, timeoutMs); });
    return shown;
}

HICON MainTrayIcon() { return trayIcon.get(); }
