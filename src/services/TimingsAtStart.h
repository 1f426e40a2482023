#pragma once
// The waits the program starts with. A file of its own, so that a test build of the manager can
// link its own in its place (tests/seams) and run a start or a stop in seconds.
#include "services/ServiceTimings.h"

ServiceTimings ServiceTimingsAtStart();
