#include <windows.h>

#include "app/MainWindow.h"
#include "services/ServiceState.h"
#include "services/Services.h"
#include "timing/PeriodicTimer.h"

void ExitProgram() {
    HWND hwnd = MainWindowHandle();
    if (!hwnd || Exiting.exchange(1)) return;
    ShowWindow(hwnd, SW_HIDE);
    RemoveTrayIcon();
    ToggleConsoleWindow(MiraiService);
    ToggleConsoleWindow(VelmoService);
    // As a stop request does: from here on no watchdog tick restarts a service.
    ServicesRunning = 0;
    WatchdogTimer().Stop();
    StopServices();
    DeleteSequenceLocks();
    DestroyWindow(hwnd);
}
