#pragma once
// The process-wide state of the two services. A service is followed by its process's identity
// (id and creation time) and its console window; no process handle is kept between operations.
#include <windows.h>
#include <atomic>
#include <cstdint>
#include <string>

#include "base/UniqueHandle.h"
#include "services/ProcessWatch.h"

enum ServiceIndex : int { MiraiService = 0, VelmoService = 1 };
constexpr int ServiceCount = 2;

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

// serviceIndex is MiraiService or VelmoService; any other ends the program at once.
ServiceSlot& Slot(int serviceIndex);
// "Mirai" or "Velmo", as the log texts name them.
const wchar_t* ServiceName(int serviceIndex);
// The service's run file, as the settings give it now.
std::wstring ServiceRunFile(int serviceIndex);

// The services are meant to run and the watchdog acts.
extern std::atomic<int32_t> ServicesRunning;
// Set once, when the exit path begins; never cleared.
extern std::atomic<int32_t> Exiting;

// True the first time it is asked in a run after a launch found the system would not put a
// service into its job: the user is told once, not at every restart.
bool TakeOutsideJobNotice();
