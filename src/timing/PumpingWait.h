#pragma once
#include <cstdint>

// Waits amount units (0 ms, 1 s, 2 min, 3 h) while dispatching the calling thread's messages.
// WM_QUIT stays in the queue for the main loop. Always returns true.
bool PumpingWait(int32_t amount, int64_t unit = 0);
