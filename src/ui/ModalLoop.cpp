/*
 * Makes a window modal. The constructor disables the calling thread's visible, enabled windows and
 * keeps their list, which Restore walks to enable those that still exist. RunModalLoop then pumps
 * messages until the caller's flag is set or the window is gone.
 */
#include "ui/ModalLoop.h"

namespace {

BOOL CALLBACK CollectEnabledWindow(HWND w, LPARAM list) {
    if (IsWindowVisible(w) && IsWindowEnabled(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

}  // namespace

ThreadWindowsDisabled::ThreadWindowsDisabled() {
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled_));
    for (HWND w : disabled_) EnableWindow(w, FALSE);
}

void ThreadWindowsDisabled::Restore() {
    for (HWND w : disabled_)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    disabled_.clear();
}

ModalLoopEnd RunModalLoop(HWND window, const bool& done) {
    ModalLoopEnd end;
    MSG msg;
    while (!done && IsWindow(window)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 on failure; only the 0 is reported as a quit for
        // the caller to post again.
        if (got <= 0) {
            end.quit = got == 0;
            end.quitCode = msg.wParam;
            break;
        }
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return end;
}
