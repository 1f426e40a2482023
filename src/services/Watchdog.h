#pragma once
// The watchdog: while the services are meant to run, restarts a service whose process has gone
// and gives up after too many failed restarts in a row.
#include <windows.h>

#include <cstdint>

// A dead service whose RestartCount is greater than this is given up.
constexpr int32_t RestartLimit = 10;

// One look at both services. A tick that begins while the previous one still runs, while a start
// sequence runs, or once the exit has begun does nothing.
void WatchdogTick();
// The timer callback given to WatchdogTimer; runs one tick.
void CALLBACK WatchdogTimerCallback(PVOID parameter, BOOLEAN fired);

// Waits, dispatching messages, until no tick runs. A stop sequence calls it after ServicesRunning
// was cleared, so no restart can follow it. Bounded; false when the time ran out.
bool WaitForWatchdogTick();
