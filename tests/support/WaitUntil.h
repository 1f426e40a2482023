#pragma once
// Waiting in tests: the thread keeps dispatching its messages, as the program's own waits do.
#include <functional>

#include "timing/PumpingWait.h"

// Waits until cond holds or timeoutMs has passed; true when cond held.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, int pollMs = 20) {
    return PumpingWaitUntil(cond, timeoutMs, pollMs);
}
