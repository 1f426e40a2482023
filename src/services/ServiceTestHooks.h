#pragma once
// Seams of the services for tests; included by tests only.
#include "services/ServiceTimings.h"

// Back to the state of a fresh process: empty slots, nothing running, no exit begun.
void ResetServiceState();
// No exit begun.
void ResetServiceWork();
// Other waits; only while no sequence, launch, stop or watchdog tick runs.
void SetServiceTimings(const ServiceTimings& timings);
