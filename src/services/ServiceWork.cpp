#include "services/ServiceWork.h"

#include <atomic>

#include "base/ScopeExit.h"
#include "base/UniqueHandle.h"
#include "services/ServiceState.h"
#include "services/ServiceStateTestHooks.h"
#include "timing/PumpingWait.h"

namespace {
std::atomic<int> activeWork{0};

UniqueHandle& ExitEventHandle() {
    static UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return event;
}


DWORD WINAPI RunWorker(void* p) {
    auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(p);
    DWORD result = routine(nullptr);
    EndServiceWork();
    return result;
}
}  // namespace

bool BeginServiceWork() {
    // Counted first, then checked: the exit path sets Exiting first, then waits for the count,
    // so a piece of work either sees Exiting or is waited for.
    activeWork.fetch_add(1);
    if (Exiting.load()) {
        activeWork.fetch_sub(1);
        return false;
    }
    return true;
}

void EndServiceWork() { activeWork.fetch_sub(1); }

bool StartServiceWorker(LPTHREAD_START_ROUTINE routine) {
    if (!BeginServiceWork()) return false;
    ScopeExit endUnlessStarted(EndServiceWork);
    UniqueHandle thread(CreateThread(nullptr, 0, RunWorker, reinterpret_cast<void*>(routine), 0, nullptr));
    // The worker ends the work itself.
    if (thread) endUnlessStarted.release();
    return thread.valid();
}

void BeginExit() {
    Exiting = 1;
    SetEvent(ExitEventHandle().get());
}

HANDLE ExitEvent() { return ExitEventHandle().get(); }

bool WaitForServiceWork(int timeoutMs) {
    return PumpingWaitUntil([] { return activeWork.load() <= 0; }, timeoutMs, 20);
}

void ResetServiceWork() { ResetEvent(ExitEventHandle().get()); }
