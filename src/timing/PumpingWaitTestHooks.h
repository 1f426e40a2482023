#pragma once
// A seam of PumpingWait for tests; included by tests only.
#include <cstdint>

// Tests of other parts set a hook that receives each wait's milliseconds instead of waiting;
// null restores real waits.
using PumpingWaitHook = void (*)(int32_t milliseconds);
void SetPumpingWaitHookForTests(PumpingWaitHook hook);
