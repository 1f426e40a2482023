#pragma once
// The controls of each service in the main window and the settings window, and where the control
// rules keep its inputs and outputs; indexed as the table of services (services/ServiceTable.h).
#include <string>

#include "app/ControlState.h"
#include "services/ServiceTable.h"

struct ServiceControls {
    // Form names: its console button in the main window, its item in the main menu, and the box
    // of its run file in the settings window.
    const wchar_t* ConsoleButton;
    const wchar_t* MenuItem;
    const wchar_t* RunFileBox;
    // How the settings window and the log name its run file.
    const wchar_t* RunFileTitle;
    // Its share of the control rules' inputs and outputs.
    bool ControlInputs::*Alive;
    bool ControlInputs::*Shown;
    bool ControlOutputs::*ButtonDisabled;
    std::wstring ControlOutputs::*Caption;
};

extern const ServiceControls ServiceControlTable[ServiceCount];
