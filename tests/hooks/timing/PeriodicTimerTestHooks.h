#pragma once
// The period of a PeriodicTimer, asked and changed by tests only (friends of the class, defined
// in the tests: PeriodicTimerPeriod.cpp).
#include <cstdint>

#include "timing/PeriodicTimer.h"

// Same period: true, nothing changes. 0: stops. Above 0 while stopped: starts again with the
// last callback and no parameter (false when there never was one). Otherwise the next call
// follows at once, then one every new period. A negative period is refused.
bool SetTimerPeriod(PeriodicTimer& timer, int32_t period);
// 0 while stopped.
int32_t TimerPeriod(const PeriodicTimer& timer);
