#include "services/ServiceState.h"

#include <cstdlib>

#include "config/AppConfig.h"
#include "services/ServiceJob.h"

ServiceSlot::ServiceSlot() : Job(CreateServiceJob()) {}

namespace {
ServiceSlot slots[ServiceCount];
}  // namespace

bool TakeOutsideJobNotice() { return !CurrentRun().OutsideJobNoticeGiven.exchange(true); }

ServiceSlot& Slot(int serviceIndex) {
    // Every caller names a service of the table. Any other index is a fault of the program, and
    // acting on the wrong service (keys, a kill) would be worse than ending.
    if (serviceIndex < 0 || serviceIndex >= ServiceCount) {
        OutputDebugStringW(L"VelmoBotRun: Slot() was asked for a service index that names no service.\n");
        std::abort();
    }
    return slots[serviceIndex];
}

const wchar_t* ServiceName(int serviceIndex) {
    Slot(serviceIndex);  // the same refusal of an index that names no service
    return ServiceTable[serviceIndex].Name;
}

std::wstring ServiceRunFile(int serviceIndex) {
    Slot(serviceIndex);
    return CurrentConfig().*ServiceTable[serviceIndex].RunFile.Path;
}
