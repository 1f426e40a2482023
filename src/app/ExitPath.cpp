#include "app/ExitPath.h"

#include <windows.h>

#include "app/ExitWorkWait.h"
#include "app/MainWindow.h"
#include "app/ShutdownBlock.h"
#include "app/TrayEvents.h"
#include "base/Trace.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogHistory.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceWork.h"
#include "services/Watchdog.h"
#include "timing/PumpingWait.h"

namespace {

const wchar_t* const ShutdownBlockReason = L"正在停止后台服务…";

// Programs start at level 0x280, and the system ends the higher levels first. 0x300 opens the
// range applications may take to go first.
constexpr DWORD EarlyShutdownLevel = 0x300;

// The exit's stop worker, the UI thread's alone. Held until the process ends, so a session end
// that comes meanwhile can wait for it.
UniqueHandle exitStop;

enum class ExitStopKind { InTurn, SideBySide };

struct ExitStopOrder {
    ExitStopKind kind;
    uint64_t stopsBefore;  // the stop sequences done when the exit began
};

// The work already under way is waited for first, so no thread can launch a service behind the
// stop; a stop sequence among that work has stopped the services already, and no second one
// follows it.
DWORD WINAPI ExitStopWorker(void* parameter) {
    const ExitStopOrder order = *static_cast<const ExitStopOrder*>(parameter);
    // A stop sequence under way takes two grace periods at most; a start or a tick ends within
    // a launch. Work still running after that is out of the ordinary: said, and the stop goes on.
    if (!WaitForServiceWork(ExitWorkWaitMs())) AppendLog(L"！　后台任务未在限时内结束，继续停止服务", LogWarning);
    if (StopSequencesDone() != order.stopsBefore) return 0;
    if (order.kind == ExitStopKind::SideBySide)
        StopServicesSideBySide();
    else
        StopServices();
    return 0;
}

// Runs the exit's stop on a worker and waits for it, dispatching messages: the worker hands its
// lines and control passes to this thread, and a session end that comes meanwhile waits for the
// same stop instead of running one inside it.
// Waits, dispatching messages, for the exit's stop worker, if there is one.
void WaitForExitStop() {
    if (!exitStop) return;
    while (!PumpingWaitFor(exitStop.get(), 1000)) {
    }
}

// order lives on this frame until the worker has ended.
void RunExitStop(ExitStopKind kind, uint64_t stopsBefore) {
    ExitStopOrder order{kind, stopsBefore};
    exitStop.reset(CreateThread(nullptr, 0, ExitStopWorker, &order, 0, nullptr));
    if (!exitStop) {
        // No thread to be had: the stop runs here, the UI thread held while the keys are typed.
        ExitStopWorker(&order);
        return;
    }
    WaitForExitStop();
}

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
void StopForExit(HWND hwnd, ExitStopKind kind) {
    const uint64_t stopsBefore = StopSequencesDone();
    BeginExit();
    ShowWindow(hwnd, SW_HIDE);
    RemoveTrayIcon();
    for (int index = 0; index < ServiceCount; ++index) HideConsoleWindow(index);
    // As a stop request does: from here on no watchdog tick restarts a service.
    ServicesRunning = 0;
    StopWatchdog();
    RunExitStop(kind, stopsBefore);
    CloseSequences();
}

}  // namespace

void ExitProgram() {
    HWND hwnd = MainWindowHandle();
    if (!hwnd || Exiting) return;
    StopForExit(hwnd, ExitStopKind::InTurn);
    DestroyWindow(hwnd);
}

void AskForEarlyTurnAtSessionEnd() { SetProcessShutdownParameters(EarlyShutdownLevel, 0); }

bool AgreeToSessionEnd() {
    // Without the reason Windows still waits for the answer; it only tells the user less.
    if (HWND hwnd = MainWindowHandle()) TRACE_IF_WIN32_BOOL_FALSE(HoldSessionEndFor(hwnd, ShutdownBlockReason));
    return true;
}

void EndSession(bool ending) {
    HWND hwnd = MainWindowHandle();
    if (!hwnd) return;
    if (ending) {
        if (!Exiting) {
            // Windows gives a window about five seconds here before it shows the user what blocks
            // the end: both services stop side by side, and the answer comes with their ends.
            StopForExit(hwnd, ExitStopKind::SideBySide);
        } else {
            // The exit's stop is under way on its worker, this thread waiting for it further down:
            // it is waited for here as well, and not run a second time.
            WaitForExitStop();
        }
        StopLogHistory();
    }
    TRACE_IF_WIN32_BOOL_FALSE(ReleaseSessionEnd(hwnd));
    if (ending) PostMessageW(hwnd, WM_CLOSE, 0, 0);
}
