#pragma once
// A seam of PumpingWait for tests (PumpingWaitTimeStandIn.cpp, linked in place of the program's
// timing/PumpingWaitTime.cpp).
#include <cstdint>

// Tests of other parts set a hook that receives each wait's milliseconds instead of waiting;
// null restores real waits.
using PumpingWaitHook = void (*)(int32_t milliseconds);
void SetPumpingWaitHookForTests(PumpingWaitHook hook);
