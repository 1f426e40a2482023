#pragma once
// The job object each service runs in. It is the manager's: when its last handle closes (the
// manager ends, however that comes about) every process in it ends, the service and whatever the
// service started.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "base/UniqueHandle.h"

// A job that ends its processes when it is closed; empty when none could be made.
UniqueHandle CreateServiceJob();

// Puts a process created suspended into job. False where the system refuses (a Windows before 8
// forbids a job inside the job the manager itself runs in); the process then runs outside it.
bool AddToJob(HANDLE job, HANDLE process);

// Ends every process still in job, the ones whose parent has already ended included.
void EndJobProcesses(HANDLE job);

// Whether a program of the service still runs in job: any process but the console hosts and the
// command interpreter that runs a run file, neither of which holds the service's work. Empty when
// the job cannot be asked, or when processId (the service's process, still running; 0 for none)
// runs outside it.
std::optional<bool> JobRunsAProgram(HANDLE job, uint32_t processId);
