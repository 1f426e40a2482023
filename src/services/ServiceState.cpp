#include "services/ServiceState.h"

#include <cstdlib>

#include "config/AppConfig.h"
#include "services/ServiceJob.h"
#include "services/ServiceStateTestHooks.h"
#include "services/ServiceWork.h"

ServiceSlot::ServiceSlot() : Job(CreateServiceJob()) {}

std::atomic<int32_t> ServicesRunning{0};
std::atomic<int32_t> Exiting{0};

namespace {
ServiceSlot slots[ServiceCount];
std::atomic<bool> outsideJobNoticeGiven{false};
}  // namespace

bool TakeOutsideJobNotice() { return !outsideJobNoticeGiven.exchange(true); }

ServiceSlot& Slot(int serviceIndex) {
    // Every caller names one of the two services. Any other index is a fault of the program, and
    // acting on the wrong service (keys, a kill) would be worse than ending.
    if (serviceIndex != MiraiService && serviceIndex != VelmoService) {
        OutputDebugStringW(L"VelmoBotRun: Slot() was asked for a service index that names no service.\n");
        std::abort();
    }
    return slots[serviceIndex];
}

const wchar_t* ServiceName(int serviceIndex) { return serviceIndex == VelmoService ? L"Velmo" : L"Mirai"; }

void ResetServiceState() {
    for (auto& s : slots) {
        s.ProcessId = 0;
        s.CreationTime = 0;
        s.ConsoleWindow = nullptr;
        s.PathValid = 0;
        s.RestartCount = 0;
        s.LaunchedAt = 0;
        s.Watch.Stop();
    }
    ResetWatchdog();
    ServicesRunning = 0;
    Exiting = 0;
    outsideJobNoticeGiven = false;
    ResetServiceWork();
}

std::wstring ServiceRunFile(int serviceIndex) {
    const AppConfig config = CurrentConfig();
    return serviceIndex == VelmoService ? config.VelmoPath : config.MiraiPath;
}
