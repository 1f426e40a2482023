#include "services/ServiceTimings.h"

#include "services/ServiceTestHooks.h"

namespace {
ServiceTimings current;
}

const ServiceTimings& Timings() { return current; }

void SetServiceTimings(const ServiceTimings& timings) { current = timings; }
