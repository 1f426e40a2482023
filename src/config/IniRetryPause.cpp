#include "config/IniRetryPause.h"

#include "timing/PumpingWait.h"

void PauseBeforeIniRetry(int refusedAttempts, int32_t pauseMs) { PumpingWait(pauseMs); }
