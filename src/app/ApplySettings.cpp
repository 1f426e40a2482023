#include "app/ApplySettings.h"

#include "app/ServiceControls.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"

void ApplySettings() {
    AppConfig c = CurrentConfig();
    for (int index = 0; index < ServiceCount; ++index)
        Slot(index).PathValid = FileExists(c.*ServiceTable[index].RunFile.Path) ? 1 : 0;
    CloudSet = c.CloudUrl.empty() ? 0 : 1;
    RefreshControls();
    AppendLog(L"～★　软件设置已更新　★～", LogSuccess);
    // A grey 启动 says nothing by itself: name what is still to be chosen.
    for (int index = 0; index < ServiceCount; ++index) {
        if (Slot(index).PathValid) continue;
        AppendLog(L"～　请在 设置 中选择 " + std::wstring(ServiceControlTable[index].RunFileTitle) + L" 运行文件　～", LogInfo);
    }
}
