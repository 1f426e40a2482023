// Links in place of src/services/ServiceTimings.cpp.
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"

namespace {
// Default-constructed until a test sets it; Timings() hands out a reference to this one object.
ServiceTimings current;
}

const ServiceTimings& Timings() { return current; }

void SetServiceTimings(const ServiceTimings& timings) { current = timings; }
