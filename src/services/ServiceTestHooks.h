#pragma once
// Seams of the services for tests; included by tests only.
#include <cstdint>

#include "services/ServiceTimings.h"

// Back to the state of a fresh process: empty slots, nothing running, no exit begun.
void ResetServiceState();
// No exit begun.
void ResetServiceWork();
// No watchdog look asked for, no failed restart remembered.
void ResetWatchdog();
// How many looks of the watchdog have taken in the end of a watched service's process and are
// over (ends that came together count once): a test that asserts that an end brought nothing
// waits for this to move.
uint64_t WatchdogEndsTakenIn();
// How many looks, ticks included, are over.
uint64_t WatchdogLooksDone();
// Other waits; only while no sequence, launch, stop or watchdog tick runs.
void SetServiceTimings(const ServiceTimings& timings);
