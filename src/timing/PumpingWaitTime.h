#pragma once
// Where the pumping waits spend their time. The waits call the Spend functions, which have a file
// of their own (PumpingWaitTime.cpp): the in-process tests link theirs in its place and count or
// stretch the time instead of waiting.
#include <windows.h>

#include <cstdint>

// A wait of ms, ended early when abort (if any) is signalled: false when it was.
bool SpendPumpingWait(int32_t ms, HANDLE abort);
// A wait until object is signalled (true) or limitMs has passed (false).
bool SpendPumpingWaitOn(HANDLE object, int32_t limitMs);

// The real waits, dispatching messages meanwhile, WM_QUIT left for the main loop.
bool WaitPumping(int32_t ms, HANDLE abort);
bool WaitPumpingForObject(HANDLE object, int32_t limitMs);
