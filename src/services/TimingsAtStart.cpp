#include "services/TimingsAtStart.h"

ServiceTimings ServiceTimingsAtStart() { return {}; }
