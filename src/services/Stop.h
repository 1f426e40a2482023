#pragma once
// Stopping one service: the stop keys, the grace time, then termination of whatever still runs.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/UniqueHandle.h"

#include "services/NativeJobCalls.h"
#include "services/ServiceState.h"

// Asks the service to end as a user at its console would, waits the full grace time, then ends
// what still runs: the processes the service started first, then the service, then whatever is
// left in the service's job. Only the slot's own process is acted on: an id that now names
// another program counts as ended. The slot reads (0, 0) afterwards in every case. True when the
// service had to be ended by force. Never on the UI thread: the keys block it for a moment.
bool StopOneService(ServiceSlot& slot);

// The same stop in steps, so several services can be stopped side by side: the keys, a wait for
// the ends, then the end of whatever still runs.
struct StopInProgress {
    uint32_t ProcessId = 0;
    uint64_t CreationTime = 0;
    // The service's own process, held from the keys to the end; empty when it was gone already.
    UniqueHandle Process;
};
StopInProgress AskServiceToStop(ServiceSlot& slot);
// Waits, dispatching messages, until the process of each of the count stops has ended (true) or
// limitMs has passed (false).
bool WaitForStops(const StopInProgress* stops, size_t count, int32_t limitMs);
// True when the service, or a program it started, still ran and was ended by force.
bool FinishServiceStop(ServiceSlot& slot, StopInProgress& stop);

// Ends the descendants of processId (created at created) and then the process itself, through
// process, a handle to it with terminate access that keeps its id from passing on.
void EndProcessTree(uint32_t processId, uint64_t created, HANDLE process);
