#pragma once
// The watchdog: while the services are meant to run, restarts a service whose process has gone
// and gives up after too many failed restarts in a row.
#include <windows.h>

#include <cstdint>

// A dead service whose RestartCount is greater than this is given up.
constexpr int32_t RestartLimit = 10;

void WatchdogTick();
// The timer callback given to WatchdogTimer; runs one tick.
void CALLBACK WatchdogTimerCallback(PVOID parameter, BOOLEAN fired);
