#include "services/ServiceTimings.h"

const ServiceTimings& Timings() {
    static const ServiceTimings program;
    return program;
}
