#pragma once
// The process-wide state of the two services. A service is followed by process id and
// console window only; no process handle is kept.
#include <windows.h>
#include <atomic>
#include <cstdint>

enum ServiceIndex : int { MiraiService = 0, VelmoService = 1 };
constexpr int ServiceCount = 2;

struct ServiceSlot {
    std::atomic<uint32_t> ProcessId{0};
    std::atomic<HWND> ConsoleWindow{nullptr};
    std::atomic<int32_t> PathValid{0};
    std::atomic<int32_t> RestartCount{0};
};

ServiceSlot& Slot(int serviceIndex);
// "Mirai" or "Velmo", as the log texts name them.
const wchar_t* ServiceName(int serviceIndex);

// The services are meant to run and the watchdog acts.
extern std::atomic<int32_t> ServicesRunning;
// Set once, when the exit path begins; never cleared.
extern std::atomic<int32_t> Exiting;

// For tests: back to the state of a fresh process.
void ResetServiceState();
