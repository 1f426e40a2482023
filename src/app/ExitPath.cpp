#include "app/ExitPath.h"

#include <windows.h>

#include "app/ExitPathTestHooks.h"
#include "app/MainWindow.h"
#include "log/Log.h"
#include "services/ServiceState.h"
#include "services/ServiceWork.h"
#include "services/Services.h"
#include "services/Watchdog.h"

namespace {
constexpr int kExitWorkWaitMs = 20000;
int exitWorkWaitMs = kExitWorkWaitMs;
}  // namespace

void SetExitWorkWaitForTests(int timeoutMs) { exitWorkWaitMs = timeoutMs > 0 ? timeoutMs : kExitWorkWaitMs; }

// The one way out. It must leave no service process behind and never hang, whatever runs
// when it is chosen: the start-up worker still loading, a start sequence in its wait, a stop
// sequence, a watchdog tick restarting a service.
//  - BeginExit sets Exiting and signals the exit event: from then on no start or stop worker or
//    tick begins, a start sequence's waits end early and it launches nothing more.
//  - The work already under way is waited for, bounded, before the services are stopped, so no
//    thread can launch a service behind the stop. The wait keeps dispatching messages: the
//    workers hand their log lines and control passes to this thread and wait for it.
//  - A watchdog tick is such work as well, and acts only while ServicesRunning is set and
//    Exiting is not, looked at before each restart; a stop sequence also waits for a tick
//    still restarting a service before it stops anything.
//  - The sequence locks live as long as the process, so a late thread never meets a freed one.
void ExitProgram() {
    HWND hwnd = MainWindowHandle();
    if (!hwnd || Exiting) return;
    BeginExit();
    ShowWindow(hwnd, SW_HIDE);
    RemoveTrayIcon();
    HideConsoleWindow(MiraiService);
    HideConsoleWindow(VelmoService);
    // As a stop request does: from here on no watchdog tick restarts a service.
    ServicesRunning = 0;
    StopWatchdog();
    // A stop sequence under way takes two grace periods at most; a start or a tick ends within
    // a launch. Work still running after that is out of the ordinary: said, and the stop goes on.
    if (!WaitForServiceWork(exitWorkWaitMs)) AppendLog(L"！　后台任务未在限时内结束，继续停止服务", LogWarning);
    StopServices();
    CloseSequences();
    DestroyWindow(hwnd);
}
