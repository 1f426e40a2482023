#include "app/ControlState.h"

#include "app/ServiceControls.h"
#include "config/AppConfig.h"
#include "services/Probes.h"
#include "services/ServiceState.h"

ControlOutputs ComputeControlState(const ControlInputs& in, const ConsoleTags& tags) {
    bool anyAlive = false;
    for (const ServiceControls& service : ServiceControlTable) anyAlive = anyAlive || in.*service.Alive;
    ControlOutputs out;
    out.startDisabled = !in.pathsValid || anyAlive;
    out.stopDisabled = !in.pathsValid || !out.startDisabled;
    out.cloudVisible = in.cloudSet;
    out.cloudDisabled = !in.cloudSet || out.stopDisabled;
    for (const ServiceControls& service : ServiceControlTable)
        out.*service.ButtonDisabled = !in.pathsValid || !(in.*service.Alive);
    for (int index = 0; index < ServiceCount; ++index) {
        const ServiceControls& service = ServiceControlTable[index];
        out.*service.Caption = (in.*service.Shown ? L"隐藏" : L"显示") + tags[index];
    }
    out.settingsDisabled = in.servicesRunning;
    return out;
}

ControlInputs ReadControlInputs() {
    ControlInputs in;
    in.pathsValid = true;
    for (int index = 0; index < ServiceCount; ++index) in.pathsValid = in.pathsValid && Slot(index).PathValid;
    for (int index = 0; index < ServiceCount; ++index)
        in.*ServiceControlTable[index].Alive = IsServiceAlive(Slot(index));
    // The visibility is asked in any case and counts only for a live service.
    for (int index = 0; index < ServiceCount; ++index) {
        const ServiceControls& service = ServiceControlTable[index];
        const bool visible = IsWindowVisible(Slot(index).ConsoleWindow) != FALSE;
        in.*service.Shown = in.*service.Alive && visible;
    }
    in.cloudSet = CloudSet != 0;
    in.servicesRunning = ServicesRunning != 0;
    return in;
}
