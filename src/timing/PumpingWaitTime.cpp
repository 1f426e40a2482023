/*
 * Passes each pumping wait straight to the real, message-dispatching waits.
 */
#include "timing/PumpingWaitTime.h"

bool SpendPumpingWait(int32_t ms, HANDLE abort) { return WaitPumping(ms, abort); }

bool SpendPumpingWaitOn(HANDLE object, int32_t limitMs) { return WaitPumpingForObject(object, limitMs); }
