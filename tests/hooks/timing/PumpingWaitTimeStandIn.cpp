// Links in place of src/timing/PumpingWaitTime.cpp.
#include <atomic>

#include "timing/PumpingWait.h"
#include "timing/PumpingWaitTestHooks.h"
#include "timing/PumpingWaitTime.h"

namespace {
std::atomic<PumpingWaitHook> testHook{nullptr};
}

void SetPumpingWaitHookForTests(PumpingWaitHook hook) { testHook = hook; }

bool SpendPumpingWait(int32_t ms, HANDLE abort) {
    if (PumpingWaitHook hook = testHook.load()) {
        hook(ms);
        return !(abort && WaitForSingleObject(abort, 0) == WAIT_OBJECT_0);
    }
    return WaitPumping(ms, abort);
}

bool SpendPumpingWaitOn(HANDLE object, int32_t limitMs) {
    // A hooked wait takes its time in steps, so a hook that stretches each wait still sees the
    // object's change within a step.
    if (testHook.load()) {
        return PumpingWaitUntil([object] { return WaitForSingleObject(object, 0) != WAIT_TIMEOUT; }, limitMs, 10);
    }
    return WaitPumpingForObject(object, limitMs);
}
