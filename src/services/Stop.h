#pragma once
// Stopping one service: the stop keys, the grace time, then termination of whatever still runs.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "services/ServiceState.h"

// Asks the service to end as a user at its console would, waits the full grace time, then ends
// what still runs: the processes the service started first, then the service. The slot reads
// (0, 0) afterwards in every case.
void StopOneService(ServiceSlot& slot);

// True when termination of the process was started.
bool TerminateProcessById(uint32_t processId);

// Ends the process through a job of its own, or directly when the job calls fail. process needs
// PROCESS_SET_QUOTA and PROCESS_TERMINATE access. True when either reported success.
bool KillProcessViaJob(HANDLE process, LONG exitStatus);

// Ends the descendants of processId (created at created, when known) and then processId itself
// when it still runs and is still the same process.
void EndProcessTree(uint32_t processId, std::optional<uint64_t> created);
