#include "services/Watchdog.h"

#include "base/ScopeExit.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"
#include "services/ServiceWork.h"
#include "services/Services.h"
#include "timing/PumpingWait.h"

#include <atomic>
#include <string>

namespace {

// Set for the whole of a tick. Ticks are serialised by it (a restart may outlast the period),
// and a stop sequence waits for it. Set before ServicesRunning is looked at, and a stop clears
// ServicesRunning before it looks here: either the tick sees the flag cleared or the stop sees
// the tick and waits.
std::atomic<bool> tickRunning{false};

bool MayRestart() { return ServicesRunning != 0 && Exiting == 0; }

}  // namespace

void WatchdogTick() {
    if (ServicesRunning == 0) return;
    // Released in reverse: the start lock, the work, then the tick's flag.
    if (tickRunning.exchange(true)) return;
    ScopeExit tickDone([] { tickRunning = false; });
    if (!BeginServiceWork()) return;
    ScopeExit workDone(EndServiceWork);
    // A start sequence under way launches the services itself; the next tick looks again.
    if (!TryEnterStartLock()) return;
    ScopeExit startLockLeft(LeaveStartLock);
    for (int index : {MiraiService, VelmoService}) {
        // Looked at again before each restart: a stop request or the exit may have come meanwhile.
        if (!MayRestart()) return;
        ServiceSlot& slot = Slot(index);
        if (IsServiceAlive(slot)) continue;
        const std::wstring name = ServiceName(index);
        DisableConsoleButton(index);
        if (slot.RestartCount > RestartLimit) {
            slot.RestartCount = 0;
            AppendLog(L"！　" + name + L" 服务重启已达到上限", LogError);
            // Never waits: the stop's worker waits for this tick to end, not the other way round.
            RequestStop();
            return;
        }
        AppendLog(L"！　" + name + L" 服务意外停止...重启服务", LogWarning);
        StartOneService(index);
        RefreshControls();
        slot.RestartCount += 1;
        if (IsServiceAlive(slot)) slot.RestartCount = 0;
    }
}

void CALLBACK WatchdogTimerCallback(PVOID, BOOLEAN) { WatchdogTick(); }

bool WaitForWatchdogTick() {
    // A tick restarts two services at most: two launch waits and their lines. The bound only
    // keeps a stop from hanging should a tick never end.
    const ULONGLONG deadline = GetTickCount64() + 15000;
    while (tickRunning.load()) {
        if (GetTickCount64() >= deadline) return false;
        PumpingWait(10);
    }
    return true;
}
