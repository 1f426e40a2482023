#pragma once
// The watchdog: while the services are meant to run, restarts a service whose process has gone
// and gives up after too many failed restarts in a row. It looks at both services at every tick
// of WatchdogTimer, and at once when the process of a service that had run a while ends.
#include <windows.h>

#include <cstdint>

#include "timing/PeriodicTimer.h"

// A dead service whose RestartCount is greater than this is given up.
constexpr int32_t RestartLimit = 10;
// A service that keeps ending right after it was launched is launched again no sooner than this
// after its previous launch.
constexpr int32_t RestartSpacingMs = 1000;

// The watchdog's ticks; runs only between StartWatchdog and StopWatchdog.
PeriodicTimer& WatchdogTimer();

// Starts the ticks (the first at once, then one every period) and the restarts on a service's
// end; false when the period is refused. StopWatchdog never waits for a tick under way.
bool StartWatchdog();
void StopWatchdog();

// One look at both services. A tick that begins while the watchdog is at work, while a start
// sequence runs, or once the exit has begun does nothing.
void WatchdogTick();
// The timer callback given to WatchdogTimer; runs one tick.
void CALLBACK WatchdogTimerCallback(PVOID parameter, BOOLEAN fired);
// Watches the process of the service being launched, from its creation on: its end brings a
// restart at once while the watchdog runs, when the service had run RealRunMs since its launch.
void WatchServiceEnd(int serviceIndex);

// Waits, dispatching messages, until the watchdog is not at work. A stop sequence calls it after
// ServicesRunning was cleared, so no restart can follow it. Bounded; false when the time ran out.
bool WaitForWatchdogTick();
