#pragma once
// Which action controls can be used, and how the console buttons read, computed from the
// service state in one pass.
#include <string>

struct ControlHooks;

struct ControlInputs {
    bool pathsValid = false;
    bool miraiAlive = false;
    bool velmoAlive = false;
    bool miraiShown = false;  // alive and its console visible
    bool velmoShown = false;
    bool cloudSet = false;
    bool servicesRunning = false;
};

struct ControlOutputs {
    bool startDisabled = true;
    bool stopDisabled = true;
    bool cloudVisible = false;
    bool cloudDisabled = true;
    bool miraiDisabled = true;
    bool velmoDisabled = true;
    std::wstring miraiCaption;
    std::wstring velmoCaption;
    bool settingsDisabled = false;
};

// Captions are "显示" or "隐藏" followed by the button's tag.
ControlOutputs ComputeControlState(const ControlInputs& in, const std::wstring& miraiTag, const std::wstring& velmoTag);
// Asks the system: liveness of both processes (each its own snapshot), console visibility.
ControlInputs ReadControlInputs();
// What the services call to refresh, lock or disable the main window's controls; each does
// nothing while there is no live main window. The main window registers them as it is created.
const ControlHooks* MainWindowControlHooks();
