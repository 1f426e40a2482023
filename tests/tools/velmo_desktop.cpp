// Keeps Wine's desktop up for a whole test run. Wine starts its desktop process with the first
// window a program makes, as a child of that program, and closes it a few seconds after the last
// program has gone; a test that made it would then hold it (and with it the test's output), and
// a test ending its own descendants would end it, and the notification area with it, for the
// tests beside it. Started first and left running, this program is the desktop's first user,
// and its only window is message-only, so no test ever meets it. It ends with the Wine server.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    GetDesktopWindow();
    HWND window = CreateWindowExW(0, L"STATIC", L"velmo desktop", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window) return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
