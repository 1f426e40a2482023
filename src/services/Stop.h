#pragma once
// Stopping one service: the stop keys, the grace time, then termination of whatever still runs.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "services/ServiceState.h"

// Asks the service to end as a user at its console would, waits the full grace time, then ends
// what still runs: the processes the service started first, then the service, then whatever is
// left in the service's job. Only the slot's own process is acted on: an id that now names
// another program counts as ended. The slot reads (0, 0) afterwards in every case.
void StopOneService(ServiceSlot& slot);

// Ends the process through a job of its own, or directly when the job calls fail. process needs
// PROCESS_SET_QUOTA and PROCESS_TERMINATE access. True when either reported success.
bool KillProcessViaJob(HANDLE process, LONG exitStatus);

// Ends the descendants of processId (created at created) and then the process itself, through
// process, a handle to it with terminate access that keeps its id from passing on.
void EndProcessTree(uint32_t processId, uint64_t created, HANDLE process);
