#pragma once
#include <windows.h>

#include <cstdint>

// Waits amount units (0 ms, 1 s, 2 min, 3 h) while dispatching the calling thread's messages.
// WM_QUIT stays in the queue for the main loop. Always returns true.
bool PumpingWait(int32_t amount, int64_t unit = 0);

// The same wait in milliseconds, ended early when abort is signalled; false when it was.
bool PumpingWaitUnless(HANDLE abort, int32_t milliseconds);

// The length of such a wait in milliseconds; an unknown unit counts as milliseconds.
int64_t PumpingWaitMilliseconds(int32_t amount, int64_t unit);

// Tests of other parts set a hook that receives each wait's milliseconds instead of waiting;
// null restores real waits.
using PumpingWaitHook = void (*)(int64_t milliseconds);
void SetPumpingWaitHookForTests(PumpingWaitHook hook);
