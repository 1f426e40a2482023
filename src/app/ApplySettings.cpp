#include "app/ApplySettings.h"

#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"

void ApplySettings() {
    AppConfig c = CurrentConfig();
    Slot(MiraiService).PathValid = FileExists(c.MiraiPath) ? 1 : 0;
    Slot(VelmoService).PathValid = FileExists(c.VelmoPath) ? 1 : 0;
    CloudSet = c.CloudUrl.empty() ? 0 : 1;
    RefreshControls();
    AppendLog(L"～★　软件设置已更新　★～", LogSuccess);
    // A grey 启动 says nothing by itself: name what is still to be chosen.
    if (!Slot(MiraiService).PathValid) AppendLog(L"～　请在 设置 中选择 Mirai mcl 运行文件　～", LogInfo);
    if (!Slot(VelmoService).PathValid) AppendLog(L"～　请在 设置 中选择 Velmo 运行文件　～", LogInfo);
}
