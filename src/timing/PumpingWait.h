#pragma once
#include <windows.h>

#include <cstdint>

// Waits milliseconds (none when 0 or less) while dispatching the calling thread's messages.
// WM_QUIT stays in the queue for the main loop.
void PumpingWait(int32_t milliseconds);

// The same wait, ended early when abort is signalled; false when it was.
bool PumpingWaitUnless(HANDLE abort, int32_t milliseconds);
