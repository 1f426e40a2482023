#pragma once
// The managed services, described once: what sets each apart and its place in the start and
// stop orders. The sequences, the watchdog and the exit loop over this table; the main window's
// controls for each service are in app/ServiceControls.h.
#include <cstdint>
#include <iterator>

#include "config/AppConfig.h"
#include "services/ServiceTimings.h"

// Everything per service is indexed by it.
enum ServiceIndex : int { MiraiService = 0, VelmoService = 1 };
constexpr int ServiceCount = 2;

struct ServiceFacts {
    // As the log texts name it.
    const wchar_t* Name;
    // Its run file in the settings, and the INI key that holds it.
    RunFileSetting RunFile;
    // How long a start waits after this service's launch before it launches the next one (the
    // timing that holds it); null where the next follows at once or none follows.
    int32_t ServiceTimings::*HeadStart;
};

inline constexpr ServiceFacts ServiceTable[ServiceCount] = {
    {L"Mirai", RunFileSettings[0], &ServiceTimings::MiraiHeadStartMs},
    {L"Velmo", RunFileSettings[1], nullptr},
};
static_assert(std::size(RunFileSettings) == ServiceCount, "one run file for each service");

// A start launches them in this order; a stop ends them in this one, each given the full grace
// time before the next.
inline constexpr ServiceIndex StartOrder[ServiceCount] = {MiraiService, VelmoService};
inline constexpr ServiceIndex StopOrder[ServiceCount] = {VelmoService, MiraiService};
