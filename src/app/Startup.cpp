#include "app/Startup.h"

#include <windows.h>

#include "app/ApplySettings.h"
#include "app/MainWindow.h"
#include "app/TrayEvents.h"
#include "config/AppConfig.h"
#include "config/DataFolders.h"
#include "log/Log.h"
#include "services/Sequences.h"
#include "services/ServiceWork.h"
#include "ui/UiThread.h"

namespace {

// The worker touches no window itself: what it reads of one or does to one, the UI thread does.
std::wstring MainCaption() {
    wchar_t text[256] = L"";
    RunOnUiThread([&text] {
        if (HWND hwnd = MainWindowHandle()) GetWindowTextW(hwnd, text, 256);
    });
    return text;
}

DWORD WINAPI StartupSteps(void*) {
    WriteBanner(MainCaption(), VersionText());
    // Said once, where the user would otherwise look for the INI and the logs beside the program.
    if (std::optional<std::wstring> notice = DataFoldersNotice()) AppendLog(*notice, LogInfo);
    // The file only: should the settings window be open already, its fields are the user's.
    LoadConfig();
    ApplySettings();
    if (CurrentConfig().AutoVelmo) {
        ShowBalloon(MainCaption(), L"正在后台自动启动服务", 1, 3000);
        RunOnUiThread([] {
            if (HWND hwnd = MainWindowHandle()) ShowWindow(hwnd, SW_HIDE);
        });
        RequestStart();
    }
    return 0;
}

}  // namespace

void StartStartupWorker() { StartServiceWorker(StartupSteps); }
