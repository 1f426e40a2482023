#include "app/ControlState.h"

#include "app/MainWindow.h"
#include "config/AppConfig.h"
#include "services/ControlHooks.h"
#include "services/Probes.h"
#include "services/ServiceState.h"
#include "ui/UiThread.h"

ControlOutputs ComputeControlState(const ControlInputs& in, const std::wstring& miraiTag, const std::wstring& velmoTag) {
    ControlOutputs out;
    out.startDisabled = !in.pathsValid || in.miraiAlive || in.velmoAlive;
    out.stopDisabled = !in.pathsValid || !out.startDisabled;
    out.cloudVisible = in.cloudSet;
    out.cloudDisabled = !in.cloudSet || out.stopDisabled;
    out.miraiDisabled = !in.pathsValid || !in.miraiAlive;
    out.velmoDisabled = !in.pathsValid || !in.velmoAlive;
    out.miraiCaption = (in.miraiShown ? L"隐藏" : L"显示") + miraiTag;
    out.velmoCaption = (in.velmoShown ? L"隐藏" : L"显示") + velmoTag;
    out.settingsDisabled = in.servicesRunning;
    return out;
}

ControlInputs ReadControlInputs() {
    ControlInputs in;
    in.pathsValid = Slot(MiraiService).PathValid && Slot(VelmoService).PathValid;
    in.miraiAlive = IsServiceAlive(Slot(MiraiService));
    in.velmoAlive = IsServiceAlive(Slot(VelmoService));
    // The visibility is asked in any case and counts only for a live service.
    bool miraiVisible = IsWindowVisible(Slot(MiraiService).ConsoleWindow) != FALSE;
    bool velmoVisible = IsWindowVisible(Slot(VelmoService).ConsoleWindow) != FALSE;
    in.miraiShown = in.miraiAlive && miraiVisible;
    in.velmoShown = in.velmoAlive && velmoVisible;
    in.cloudSet = CloudSet != 0;
    in.servicesRunning = ServicesRunning != 0;
    return in;
}

namespace {

// The inputs are read on the calling thread; the outputs are written in one unit on the UI
// thread, so passes from different threads never mix.
void RefreshFromAnyThread() {
    ControlInputs in = ReadControlInputs();
    RunOnUiThread([&] { ApplyControlInputs(in); });
}

void LockFromAnyThread() {
    RunOnUiThread([] { LockMainControls(); });
}

void DisableConsoleButtonFromAnyThread(int serviceIndex) {
    RunOnUiThread([serviceIndex] { DisableMainConsoleButton(serviceIndex); });
}

const ControlHooks mainWindowHooks{RefreshFromAnyThread, LockFromAnyThread,
                                   DisableConsoleButtonFromAnyThread};

}  // namespace

const ControlHooks* MainWindowControlHooks() { return &mainWindowHooks; }
