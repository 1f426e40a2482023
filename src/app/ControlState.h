#pragma once
// Which action controls can be used, and how the console buttons read, computed from the
// service state in one pass.
#include <array>
#include <string>

#include "services/ServiceTable.h"

// The fields of each service are named here; the rules reach them through the service's row of
// ServiceControlTable (ServiceControls.h).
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

// The console buttons' tags, one per service in the table's order.
using ConsoleTags = std::array<std::wstring, ServiceCount>;

// Captions are "显示" or "隐藏" followed by the button's tag.
ControlOutputs ComputeControlState(const ControlInputs& in, const ConsoleTags& tags);
template <typename... Tags>
ControlOutputs ComputeControlState(const ControlInputs& in, const Tags&... tags) {
    static_assert(sizeof...(Tags) == ServiceCount, "one tag for each service");
    return ComputeControlState(in, ConsoleTags{std::wstring(tags)...});
}
// Asks the system: liveness of each service's process (each its own snapshot), console
// visibility.
ControlInputs ReadControlInputs();
