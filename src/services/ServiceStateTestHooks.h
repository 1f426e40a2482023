#pragma once
// Resets and counters of the services' run state for tests; included by tests only.
#include <cstdint>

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
// How many ends of watched processes came too soon after their launch to bring a look: their
// services wait for the ticks.
uint64_t WatchdogEndsLeftToTicks();
// How many looks, ticks included, are over.
uint64_t WatchdogLooksDone();
