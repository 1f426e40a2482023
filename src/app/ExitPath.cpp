#include "app/ExitPath.h"

#include <windows.h>

#include "app/ExitPathTestHooks.h"
#include "app/MainWindow.h"
#include "app/TrayEvents.h"
#include "log/Log.h"
#include "log/LogHistory.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceWork.h"
#include "services/Watchdog.h"

namespace {
constexpr int kExitWorkWaitMs = 20000;
int exitWorkWaitMs = kExitWorkWaitMs;
}  // namespace

void SetExitWorkWaitForTests(int timeoutMs) { exitWorkWaitMs = timeoutMs > 0 ? timeoutMs : kExitWorkWaitMs; }

namespace {

const wchar_t* const ShutdownBlockReason = L"正在停止后台服务…";

ShutdownBlockCalls blockCalls{&ShutdownBlockReasonCreate, &ShutdownBlockReasonDestroy};

// Programs start at level 0x280, and the system ends the higher levels first. 0x300 opens the
// range applications may take to go first.
constexpr DWORD EarlyShutdownLevel = 0x300;

// Everything of the exit but the end of the window. It must leave no service process behind and
// never hang, whatever runs when it is chosen: the start-up worker still loading, a start
// sequence in its wait, a stop sequence, a watchdog tick restarting a service.
//  - BeginExit sets Exiting and signals the exit event: from then on no start or stop worker or
//    tick begins, a start sequence's waits end early and it launches nothing more.
//  - The work already under way is waited for, bounded, before the services are stopped, so no
//    thread can launch a service behind the stop. The wait keeps dispatching messages: the
//    workers hand their log lines and control passes to this thread and wait for it.
//  - A watchdog tick is such work as well, and acts only while ServicesRunning is set and
//    Exiting is not, looked at before each restart; a stop sequence also waits for a tick
//    still restarting a service before it stops anything.
//  - The sequence locks live as long as the process, so a late thread never meets a freed one.
void StopForExit(HWND hwnd) {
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
}

}  // namespace

void ExitProgram() {
    HWND hwnd = MainWindowHandle();
    if (!hwnd || Exiting) return;
    StopForExit(hwnd);
    DestroyWindow(hwnd);
}

void AskForEarlyTurnAtSessionEnd() { SetProcessShutdownParameters(EarlyShutdownLevel, 0); }

void SetShutdownBlockCalls(const ShutdownBlockCalls& calls) { blockCalls = calls; }

bool AgreeToSessionEnd() {
    if (HWND hwnd = MainWindowHandle()) blockCalls.Create(hwnd, ShutdownBlockReason);
    return true;
}

void EndSession(bool ending) {
    HWND hwnd = MainWindowHandle();
    if (!hwnd) return;
    if (ending) {
        if (!Exiting) {
            StopForExit(hwnd);
        } else {
            // The exit is under way further down this thread, waiting in its stop: it would only
            // go on after this returns, when the system may already have ended the process.
            StopServices();
        }
        StopLogHistory();
    }
    blockCalls.Destroy(hwnd);
    if (ending) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}
