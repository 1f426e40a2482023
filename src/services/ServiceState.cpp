#include "services/ServiceState.h"

#include "config/AppConfig.h"
#include "services/ServiceJob.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceWork.h"

ServiceSlot::ServiceSlot() : Job(CreateServiceJob()) {}

std::atomic<int32_t> ServicesRunning{0};
std::atomic<int32_t> Exiting{0};

namespace {
ServiceSlot slots[ServiceCount];
std::atomic<bool> outsideJobNoticeGiven{false};
}  // namespace

bool TakeOutsideJobNotice() { return !outsideJobNoticeGiven.exchange(true); }

ServiceSlot& Slot(int serviceIndex) { return slots[serviceIndex == VelmoService ? 1 : 0]; }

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
