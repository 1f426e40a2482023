#pragma once
// Seams of the services for tests: stand-ins linked in place of the program's own
// (ServiceTimingsStandIn.cpp, LaunchCallsStandIn.cpp) and helpers of the tests' own.
#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "services/ServiceStateTestHooks.h"
#include "services/ServiceTimings.h"

// Whether any process has processId now, whoever it is.
bool IsProcessAlive(uint32_t processId);
// True when termination of the process was started.
bool TerminateProcessById(uint32_t processId);

// Other waits; only while no sequence, launch, stop or watchdog tick runs.
void SetServiceTimings(const ServiceTimings& timings);

// Stand-ins for the calls that put a new service into its job and let its first thread run;
// null for the system's own. Declared as the system declares them, calling convention included.
using JobAssignCall = BOOL(WINAPI*)(HANDLE job, HANDLE process);
using ResumeThreadCall = DWORD(WINAPI*)(HANDLE thread);
static_assert(std::is_same_v<JobAssignCall, decltype(&AssignProcessToJobObject)>);
static_assert(std::is_same_v<ResumeThreadCall, decltype(&ResumeThread)>);
void SetJobAssignCallForTests(JobAssignCall call);
void SetResumeThreadCallForTests(ResumeThreadCall call);

// Another shared Windows folder for the search for py (a folder without py, where the machine has
// one); empty puts back the system's.
void SetWindowsFolderForTests(const std::wstring& folder);
