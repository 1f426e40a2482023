#pragma once
// Seams of the services for tests: stand-ins linked in place of the program's own
// (ServiceTimingsStandIn.cpp, LaunchCallsStandIn.cpp) and helpers of the tests' own.
#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "services/ServiceTimings.h"

// Whether any process has processId now, whoever it is.
bool IsProcessAlive(uint32_t processId);
// True when termination of the process was started.
bool TerminateProcessById(uint32_t processId);

// How many looks of the watchdog have taken in the end of a watched service's process and are
// over (ends that came together count once): a test that asserts that an end brought nothing
// waits for this to move.
uint64_t WatchdogEndsTakenIn();
// How many ends of watched processes came too soon after their launch to bring a look: their
// services wait for the ticks.
uint64_t WatchdogEndsLeftToTicks();
// How many looks, ticks included, are over.
uint64_t WatchdogLooksDone();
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
