#include "services/ServiceTimings.h"

#include "services/ServiceTestHooks.h"
#include "services/TimingsAtStart.h"

namespace {
ServiceTimings current = ServiceTimingsAtStart();
}

const ServiceTimings& Timings() { return current; }

void SetServiceTimings(const ServiceTimings& timings) { current = timings; }
