#include <windows.h>

#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "base/ComOwners.h"
#include "base/UniqueHandle.h"
#include "config/AppConfig.h"
#include "config/DataFolders.h"
#include "log/LogHistory.h"
#include "services/ConsoleControl.h"
#include "ui/UiThread.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    UniqueHandle instanceMutex;
    if (HandOverToRunningInstance(instanceMutex)) return 0;

    // Drop targets need it, and the log box may; balanced whichever way the program ends. Made
    // once the window shows: OLE's libraries would only keep it from showing.
    std::optional<OleInitialization> ole;
    InstallCtrlEventShield();
    SetCurrentDirectoryW(RunDirectory().c_str());
    // Without the courier no worker could hand anything to this thread.
    if (!InitUiThread()) return 1;
    // The disk's answers and the history's writer thread wait until the window shows; they come
    // before the start-up worker, so the banner goes to the day file too.
    const auto beforeWorker = [] {
        // Before the day files and the settings are first touched: where they are kept.
        ChooseDataFolders();
        StartLogHistory(LogFolder());
    };
    const bool created = CreateMainWindow([&ole] { ole.emplace(); }, beforeWorker);
    if (!created) {
        StopLogHistory();
        ShutdownUiThread();
        return 1;
    }

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchUiMessage(msg);
    ShutdownUiThread();
    StopLogHistory();
    return 0;
}
