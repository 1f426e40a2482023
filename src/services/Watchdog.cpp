#include "services/Watchdog.h"

#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"
#include "services/Services.h"

#include <string>

void WatchdogTick() {
    if (ServicesRunning == 0) return;
    for (int index : {MiraiService, VelmoService}) {
        ServiceSlot& slot = Slot(index);
        if (IsProcessAlive(slot.ProcessId)) continue;
        const std::wstring name = ServiceName(index);
        DisableConsoleButton(index);
        if (slot.RestartCount > RestartLimit) {
            slot.RestartCount = 0;
            AppendLog(L"！　" + name + L" 服务重启已达到上限", LogError);
            RequestStop();
            return;
        }
        AppendLog(L"！　" + name + L" 服务意外停止...重启服务", LogWarning);
        StartOneService(index);
        RefreshControls();
        slot.RestartCount += 1;
        if (IsProcessAlive(slot.ProcessId)) slot.RestartCount = 0;
    }
}

void CALLBACK WatchdogTimerCallback(PVOID, BOOLEAN) { WatchdogTick(); }
