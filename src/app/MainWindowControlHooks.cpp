#include "app/MainWindowControlHooks.h"

#include "app/ControlState.h"
#include "app/MainWindow.h"
#include "services/ControlHooks.h"
#include "ui/UiThread.h"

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
