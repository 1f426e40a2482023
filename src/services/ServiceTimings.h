#pragma once
// The waits of service control, in milliseconds. The program never changes them; tests of the
// sequences link their own Timings in place of ServiceTimings.cpp and shorten them (the seamed
// build reads them from a file beside it), so a full start and stop does not take half a minute.
#include <cstdint>

struct ServiceTimings {
    int32_t LaunchSettleMs = 900;     // after creating a service, before looking for its console
    int32_t MiraiHeadStartMs = 9000;  // between Mirai's launch and Velmo's
    int32_t CtrlCToKeysMs = 10;       // between Ctrl+C and the Y and Enter keys of a stop
    int32_t StopGraceMs = 6000;       // after the stop keys, before termination
    int32_t WatchdogPeriodMs = 3000;
    // A service whose process ends after running at least this long since its launch had really
    // run: its end brings a restart at once. One that ends sooner waits for the ticks, so a crash
    // loop is restarted at the watchdog's pace. One period, as the program has it.
    int32_t RealRunMs = 3000;
};

const ServiceTimings& Timings();
