#pragma once
// The state of each service. A service is followed by its process's identity (id and creation
// time) and its console window; no process handle is kept between operations. What the services
// share in a run is in RunState.h.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/UniqueHandle.h"
#include "services/ProcessWatch.h"
#include "services/RunState.h"
#include "services/ServiceTable.h"

struct ServiceSlot {
    ServiceSlot();
    ServiceSlot(const ServiceSlot&) = delete;
    ServiceSlot& operator=(const ServiceSlot&) = delete;

    std::atomic<uint32_t> ProcessId{0};
    // Ids are reused: the process is the service's only while it has this creation time (100 ns
    // units, as GetProcessTimes gives it; 0 = unknown, which never matches).
    std::atomic<uint64_t> CreationTime{0};
    std::atomic<HWND> ConsoleWindow{nullptr};
    std::atomic<int32_t> PathValid{0};
    std::atomic<int32_t> RestartCount{0};
    // GetTickCount64 when the last launch created a process; 0 before any.
    std::atomic<uint64_t> LaunchedAt{0};
    // Every launch of the service joins this job, kept for the slot's whole life (see ServiceJob.h).
    const UniqueHandle Job;
    // The process of a launch that was still running at its end, while the services are meant to
    // run: its end brings the watchdog at once (Watchdog.h).
    ProcessWatch Watch;
};

// serviceIndex names a service of the table; any other ends the program at once.
ServiceSlot& Slot(int serviceIndex);
// As the log texts name it.
const wchar_t* ServiceName(int serviceIndex);
// The service's run file, as the settings give it now.
std::wstring ServiceRunFile(int serviceIndex);

// True the first time it is asked in a run after a launch found the system would not put a
// service into its job: the user is told once, not at every restart.
bool TakeOutsideJobNotice();
