#include "services/Watchdog.h"

#include "base/ScopeExit.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceStateTestHooks.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "timing/PeriodicTimer.h"
#include "timing/PumpingWait.h"

#include <atomic>
#include <string>

namespace {

// What brought the watchdog to look: its tick, or the end of a watched service's process.
enum class Cause { Tick, End };

// Set while the watchdog looks at the services. Looks are serialised by it (a restart may
// outlast the period), and a stop sequence waits for it. Set before ServicesRunning is looked
// at, and a stop clears ServicesRunning before it looks here: either the look sees the flag
// cleared or the stop sees the look and waits.
std::atomic<bool> looking{false};
// A watched process ended and no look has begun since.
std::atomic<bool> endPending{false};
std::atomic<uint64_t> endsTakenIn{0};
std::atomic<uint64_t> endsLeftToTicks{0};
// The watched process of the service ended after a real run and no look has acted on it yet.
std::atomic<bool> realRunEnded[ServiceCount];
std::atomic<uint64_t> looksDone{0};
// When a restart that an end brought failed (0: none): the ticks retry it in their own rhythm.
std::atomic<uint64_t> failedEndRestartAt[ServiceCount];

bool MayRestart() { return ServicesRunning != 0 && Exiting == 0; }

// A failed restart is retried by the ticks, a period apart. The first retry of one an end
// brought waits for a tick at least half a period after it, whatever the timer's phase.
bool RetryTooSoon(int serviceIndex) {
    const uint64_t at = failedEndRestartAt[serviceIndex];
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
    const bool endedAfterRealRun = realRunEnded[serviceIndex].exchange(false);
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
    failedEndRestartAt[serviceIndex] = cause == Cause::End && !alive ? GetTickCount64() : 0;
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
    for (int index : {MiraiService, VelmoService})
        if (!LookAfter(index, cause)) return;
}

// One look, unless one is under way: a tick then does nothing, while an end is taken in by a
// look of its own once the one under way is over.
void Look(Cause cause) {
    bool tick = cause == Cause::Tick;
    for (;;) {
        if (looking.exchange(true)) return;
        {
            ScopeExit lookDone([] { looking = false; });
            const bool ended = endPending.exchange(false);
            if (tick || ended) {
                LookAtServices(tick ? Cause::Tick : Cause::End);
                looksDone.fetch_add(1);
            }
            if (ended) endsTakenIn.fetch_add(1);
        }
        tick = false;
        if (!endPending) return;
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
        endsLeftToTicks.fetch_add(1);
        return;
    }
    realRunEnded[serviceIndex] = true;
    endPending = true;
    // The look runs on a thread of its own: stopping a watch waits for this callback. Should the
    // pool refuse, the next tick looks.
    QueueUserWorkItem(LookAfterEnd, nullptr, WT_EXECUTELONGFUNCTION);
}

}  // namespace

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
    return PumpingWaitUntil([] { return !looking.load(); }, 15000, 10);
}

uint64_t WatchdogEndsTakenIn() { return endsTakenIn.load(); }
uint64_t WatchdogEndsLeftToTicks() { return endsLeftToTicks.load(); }
uint64_t WatchdogLooksDone() { return looksDone.load(); }

void ResetWatchdog() {
    endPending = false;
    for (auto& at : failedEndRestartAt) at = 0;
    for (auto& ended : realRunEnded) ended = false;
}
