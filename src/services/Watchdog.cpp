#include "services/Watchdog.h"

#include "base/ScopeExit.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/Probes.h"
#include "services/RunState.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "timing/PeriodicTimer.h"
#include "timing/PumpingWait.h"

#include <atomic>
#include <string>

namespace {

// What brought the watchdog to look: its tick, or the end of a watched service's process.
enum class Cause { Tick, End };

// The look state is the run's (RunState.h). Looking is set while the watchdog looks at the
// services: looks are serialised by it (a restart may outlast the period), and a stop sequence
// waits for it. Set before ServicesRunning is looked at, and a stop clears ServicesRunning before
// it looks here: either the look sees the flag cleared or the stop sees the look and waits.

bool MayRestart() { return ServicesRunning != 0 && Exiting == 0; }

// A failed restart is retried by the ticks, a period apart. The first retry of one an end
// brought waits for a tick at least half a period after it, whatever the timer's phase.
bool RetryTooSoon(int serviceIndex) {
    const uint64_t at = CurrentRun().FailedEndRestartAt[serviceIndex];
    return at != 0 && GetTickCount64() - at < static_cast<uint64_t>(Timings().WatchdogPeriodMs) / 2;
}

// A program that ends right after each launch is not relaunched in a tight loop.
void KeepRestartSpacing(const ServiceSlot& slot) {
    const uint64_t launched = slot.LaunchedAt;
    const uint64_t since = GetTickCount64() - launched;
    if (launched != 0 && since < static_cast<uint64_t>(RestartSpacingMs))
        PumpingWaitUnless(ExitEvent(), static_cast<int32_t>(RestartSpacingMs - since));
}

// The watchdog's steps for one service; false when the look ends here.
bool LookAfter(int serviceIndex, Cause cause) {
    // Asked again before each restart: a stop request or the exit may have come meanwhile.
    if (!MayRestart()) return false;
    ServiceSlot& slot = Slot(serviceIndex);
    RunState& run = CurrentRun();
    const bool endedAfterRealRun = run.RealRunEnded[serviceIndex].exchange(false);
    if (IsServiceAlive(slot)) return true;
    // An end restarts only a service that had really run; the rest waits for the ticks.
    if (cause == Cause::End ? !endedAfterRealRun : RetryTooSoon(serviceIndex)) return true;
    const std::wstring name = ServiceName(serviceIndex);
    DisableConsoleButton(serviceIndex);
    if (slot.RestartCount > RestartLimit) {
        slot.RestartCount = 0;
        AppendLog(L"！　" + name + L" 服务重启已达到上限", LogError);
        // Never waits: the stop's worker waits for this look to end, not the other way round.
        RequestStop();
        return false;
    }
    KeepRestartSpacing(slot);
    if (!MayRestart()) return false;
    AppendLog(L"！　" + name + L" 服务意外停止...重启服务", LogWarning);
    StartOneService(serviceIndex);
    RefreshControls();
    slot.RestartCount += 1;
    const bool alive = IsServiceAlive(slot);
    if (alive) slot.RestartCount = 0;
    run.FailedEndRestartAt[serviceIndex] = cause == Cause::End && !alive ? GetTickCount64() : 0;
    return true;
}

void LookAtServices(Cause cause) {
    if (ServicesRunning == 0) return;
    // Ends are the watchdog's only while it runs (tests that tick by hand run no timer).
    if (cause == Cause::End && !WatchdogTimer().Running()) return;
    // Released in reverse: the start lock, then the work.
    if (!BeginServiceWork()) return;
    ScopeExit workDone(EndServiceWork);
    // A start sequence under way launches the services itself; the next tick looks again.
    if (!TryEnterStartLock()) return;
    ScopeExit startLockLeft(LeaveStartLock);
    for (int index : StartOrder)
        if (!LookAfter(index, cause)) return;
}

// One look, unless one is under way: a tick then does nothing, while an end is taken in by a
// look of its own once the one under way is over.
void Look(Cause cause) {
    RunState& run = CurrentRun();
    bool tick = cause == Cause::Tick;
    for (;;) {
        if (run.Looking.exchange(true)) return;
        {
            ScopeExit lookDone([&run] { run.Looking = false; });
            const bool ended = run.EndPending.exchange(false);
            if (tick || ended) {
                LookAtServices(tick ? Cause::Tick : Cause::End);
                CurrentRun().LooksDone.fetch_add(1);
            }
            if (ended) CurrentRun().EndsTakenIn.fetch_add(1);
        }
        tick = false;
        if (!run.EndPending) return;
    }
}

DWORD WINAPI LookAfterEnd(void*) {
    Look(Cause::End);
    return 0;
}

void CALLBACK OnServiceEnded(PVOID context, BOOLEAN) {
    const int serviceIndex = static_cast<int>(reinterpret_cast<intptr_t>(context));
    // A process that ends soon after its launch is a crash loop, or a launch that failed: its
    // restart comes with a tick, so it is restarted no more often than the watchdog looks. The
    // watch began with the launch, which set LaunchedAt first.
    const uint64_t launched = Slot(serviceIndex).LaunchedAt;
    if (launched == 0 || GetTickCount64() - launched < static_cast<uint64_t>(Timings().RealRunMs)) {
        CurrentRun().EndsLeftToTicks.fetch_add(1);
        return;
    }
    CurrentRun().RealRunEnded[serviceIndex] = true;
    CurrentRun().EndPending = true;
    // The look runs on a thread of its own: stopping a watch waits for this callback. Should the
    // pool refuse, the next tick looks.
    QueueUserWorkItem(LookAfterEnd, nullptr, WT_EXECUTELONGFUNCTION);
}

}  // namespace

PeriodicTimer& WatchdogTimer() {
    static PeriodicTimer timer;
    return timer;
}

bool StartWatchdog() { return WatchdogTimer().Start(WatchdogTimerCallback, Timings().WatchdogPeriodMs, nullptr); }

void StopWatchdog() { WatchdogTimer().Stop(); }

void WatchdogTick() { Look(Cause::Tick); }

void CALLBACK WatchdogTimerCallback(PVOID, BOOLEAN) { WatchdogTick(); }

void WatchServiceEnd(int serviceIndex) {
    ServiceSlot& slot = Slot(serviceIndex);
    slot.Watch.Start(OpenServiceProcess(slot, SYNCHRONIZE), OnServiceEnded,
                     reinterpret_cast<void*>(static_cast<intptr_t>(serviceIndex)));
}

bool WaitForWatchdogTick() {
    // A look restarts two services at most: two launch waits, their spacing and their lines. The
    // bound only keeps a stop from hanging should a look never end.
    return PumpingWaitUntil([] { return !CurrentRun().Looking.load(); }, 15000, 10);
}

