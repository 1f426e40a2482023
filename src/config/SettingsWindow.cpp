#include "config/SettingsWindow.h"

#include "config/AppConfig.h"
#include "services/ServiceState.h"
#include "services/Services.h"

void OpenSettings() {
    if (IsProcessAlive(Slot(MiraiService).ProcessId) || IsProcessAlive(Slot(VelmoService).ProcessId)) return;
    ApplySettings();
}
