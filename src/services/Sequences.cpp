// The start and stop sequences of the services and the requests that run them.
#include "base/ScopeExit.h"
#include "base/SystemMessage.h"
#include "config/AppConfig.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/Launcher.h"
#include "services/Probes.h"
#include "services/RunState.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "services/Stop.h"
#include "services/Watchdog.h"
#include "timing/PumpingWait.h"

#include <atomic>
#include <iterator>
#include <string>

namespace {

// A sequence lock is never entered again by the thread that holds it: a start that fails stops
// under the start lock, and a stop that comes while another runs on any path waits for it rather
// than nesting in it. The locks and their order: RunState.h.
SequenceLock& StartLock() { return CurrentRun().StartLock; }
SequenceLock& StopLock() { return CurrentRun().StopLock; }

bool SequencesOpen() { return CurrentRun().SequencesOpen; }

std::atomic<uint64_t> stopsDone{0};

// Enters lock and leaves it when the result goes.
[[nodiscard]] auto Hold(SequenceLock& lock) {
    lock.Enter();
    return ScopeExit([&lock] { lock.Leave(); });
}

DWORD WINAPI StartWorker(LPVOID) {
    StartServices();
    return 0;
}

DWORD WINAPI StopWorker(LPVOID) {
    StopServices();
    return 0;
}

}  // namespace

void OpenSequences() { CurrentRun().SequencesOpen = true; }

void CloseSequences() { CurrentRun().SequencesOpen = false; }

bool TryEnterStartLock() { return SequencesOpen() && StartLock().TryEnter(); }

void LeaveStartLock() { StartLock().Leave(); }

// The workers count as service work, so the exit path waits for them; once the exit has begun
// a request does nothing (the exit path stops the services itself).
void RequestStart() { StartServiceWorker(StartWorker); }

void RequestStop() {
    if (Exiting) return;
    ServicesRunning = 0;
    StopWatchdog();
    StartServiceWorker(StopWorker);
}

bool StartOneService(int serviceIndex) {
    ServiceSlot& slot = Slot(serviceIndex);
    // The process watched so far has gone, or goes now.
    slot.Watch.Stop();
    LaunchNotes notes;
    // Watched from its creation, so an end during the launch's own wait is never missed.
    const bool ok = LaunchService(ServiceRunFile(serviceIndex), slot, &notes, &WatchServiceEnd, serviceIndex);
    const std::wstring name = ServiceName(serviceIndex);
    AppendLog(L"～　" + name + L" 服务启动" + (ok ? L"完毕" : L"失败") + L"　～", ok ? LogSuccess : LogError);
    AppendLog(L"～　" + name + L" 服务进程ID：" + std::to_wstring(slot.ProcessId.load()) + L"　～", LogWarning);
    // Why it failed, in the system's own words where it has them, and which file: a relative run
    // file was tried by a full path the user never typed.
    if (notes.SystemError) {
        std::wstring reason = L"　系统提示：" + SystemErrorText(notes.SystemError) + L"（" +
                              std::to_wstring(notes.SystemError) + L"）";
        if (!notes.RunFile.empty()) reason += L"：" + notes.RunFile;
        AppendLog(reason, LogWarning);
    } else if (notes.NoPyLauncher) {
        AppendLog(L"　系统提示：未找到 py 启动器，请先安装 Python", LogWarning);
    } else if (notes.ExitCode) {
        AppendLog(L"　系统提示：程序启动后立即退出，退出代码 " + std::to_wstring(*notes.ExitCode), LogWarning);
    }
    if (notes.OutsideJob && TakeOutsideJobNotice())
        AppendLog(L"～　系统拒绝将服务放入作业对象：管理程序意外退出时，服务不会随之结束　～", LogWarning);
    return ok;
}

namespace {

// The sequence itself, under the start lock; true when both services came up and ServicesRunning
// was set.
bool RunStartSequence() {
    if (!SequencesOpen()) return false;
    auto startHeld = Hold(StartLock());
    // A request that waited for the lock while the exit path stopped the services starts nothing.
    if (!SequencesOpen() || Exiting) return false;
    LockControls();
    if (AnyServiceAlive()) {
        RefreshControls();
        return false;
    }
    // Once the exit has begun nothing more is launched, and no stop of our own follows: the exit
    // path waits for this sequence and then stops whatever it launched.
    AppendLog(L"～★　后台服务启动开始　★～", LogInfo);
    for (int index : StartOrder) {
        if (!StartOneService(index)) {
            if (Exiting) return false;
            StopServices();
            return false;
        }
        if (Exiting) return false;
        const auto headStart = ServiceTable[index].HeadStart;
        if (!headStart) continue;
        AppendLog(L"～☆　将花费几秒等待 " + std::wstring(ServiceName(index)) + L" 后台启动...", LogWarning);
        if (!PumpingWaitUnless(ExitEvent(), Timings().*headStart) || Exiting) return false;
    }
    AppendLog(L"～★　后台服务启动完成　★～", LogInfo);
    ServicesRunning = 1;
    RefreshControls();
    return true;
}

}  // namespace

void StartServices() {
    if (!RunStartSequence()) return;
    // Only now that the start lock is free: the first tick comes at once and must be able to
    // act, on a service that ended in the sequence's last moments.
    StartWatchdog();
    // A stop request or the exit that came meanwhile may have stopped the watchdog before it ran.
    if (Exiting) ServicesRunning = 0;
    if (ServicesRunning == 0) StopWatchdog();
}

namespace {

void SayStopped(int serviceIndex, bool forced) {
    const std::wstring name = ServiceName(serviceIndex);
    // Ended by force may mean unsaved data: the user is told it was not a clean stop.
    if (forced) AppendLog(L"！　" + name + L" 服务未在 6 秒内响应停止请求，已强制结束", LogWarning);
    AppendLog(L"～　" + name + L" 服务已停止　～", LogSuccess);
}

// The stop sequence around stopBoth, under the stop lock; nothing when the sequences are closed.
template <typename StopBoth>
void RunStopSequence(StopBoth stopBoth) {
    if (!SequencesOpen()) return;
    auto stopHeld = Hold(StopLock());
    // ServicesRunning is clear by now (a stop request, the exit path, or a failed start that never
    // set it), so no tick begins a restart; one still under way finishes first, so nothing is
    // launched behind the stop and its closing refresh cannot unlock the controls.
    WaitForWatchdogTick();
    LockControls();
    AppendLog(L"～★　后台服务停止开始　★～", LogInfo);
    stopBoth();
    AppendLog(L"～★　后台服务停止完成　★～", LogInfo);
    stopsDone.fetch_add(1);
    RefreshControls();
}

}  // namespace

void StopServices() {
    RunStopSequence([] {
        for (int index : StopOrder) SayStopped(index, StopOneService(Slot(index)));
    });
}

void StopServicesSideBySide() {
    RunStopSequence([] {
        StopInProgress stops[ServiceCount];
        for (int index : StopOrder) stops[index] = AskServiceToStop(Slot(index));
        // Done as soon as all have gone: the session's end leaves little time.
        WaitForStops(stops, std::size(stops), Timings().StopGraceMs);
        for (int index : StopOrder) SayStopped(index, FinishServiceStop(Slot(index), stops[index]));
    });
}

uint64_t StopSequencesDone() { return stopsDone.load(); }
