#include "ui/Dpi.h"

#include "base/DcOwners.h"

UINT WindowDpi(HWND hwnd) {
    // Looked up at run time: older Windows versions lack the call.
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static auto getDpiForWindow = reinterpret_cast<GetDpiForWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow && hwnd) {
        UINT dpi = getDpiForWindow(hwnd);
        if (dpi) return dpi;
    }
    const WindowDc screen(nullptr);
    UINT dpi = screen ? (UINT)GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    return dpi ? dpi : 96;
}
