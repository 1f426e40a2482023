// The least a Win32 program does to show a window: one class, one window, the message loop. The
// start-up benchmark's yardstick, built with the manager's compiler options, runtime and manifest.
// Built with VELMO_SIX_BUTTONS, the window also has six owner-drawn buttons subclassed through the
// common controls, as the manager's picture buttons are: what any window with such buttons pays
// (under the manifest their class comes from the common controls of version 6).
#include <windows.h>
#ifdef VELMO_SIX_BUTTONS
#include <commctrl.h>
#endif

namespace {
#ifdef VELMO_SIX_BUTTONS
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    return DefSubclassProc(hwnd, msg, wp, lp);
}
#endif

LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
#ifdef VELMO_SIX_BUTTONS
    if (msg == WM_CREATE) {
        for (int i = 0; i < 6; ++i) {
            HWND button = CreateWindowExW(0, L"BUTTON", L"button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW,
                                          20, 20 + 50 * i, 120, 40, hwnd, reinterpret_cast<HMENU>(INT_PTR(100 + i)),
                                          nullptr, nullptr);
            if (!button || !SetWindowSubclass(button, ButtonProc, 1, 0)) return -1;
        }
        return 0;
    }
#endif
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Procedure;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VelmoMinimalWindow";
    if (!RegisterClassExW(&wc)) return 1;
    // The manager's size, centred as the system places it.
    if (!CreateWindowExW(0, wc.lpszClassName, L"minimal", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                         CW_USEDEFAULT, 390, 512, nullptr, nullptr, instance, nullptr))
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
