#pragma once
// The services' waits for tests, each set by its name: a field added to ServiceTimings keeps its
// own default here instead of shifting the values meant for the others.
#include <cstdint>

#include "services/ServiceTimings.h"

namespace svctest {

// Starts from the program's own waits, or from a preset; each call sets one wait.
class TestTimings {
public:
    constexpr TestTimings() = default;
    constexpr explicit TestTimings(const ServiceTimings& from) : t_(from) {}

    constexpr TestTimings& LaunchSettle(int32_t ms) { return Set(t_.LaunchSettleMs, ms); }
    constexpr TestTimings& MiraiHeadStart(int32_t ms) { return Set(t_.MiraiHeadStartMs, ms); }
    constexpr TestTimings& CtrlCToKeys(int32_t ms) { return Set(t_.CtrlCToKeysMs, ms); }
    constexpr TestTimings& StopGrace(int32_t ms) { return Set(t_.StopGraceMs, ms); }
    constexpr TestTimings& WatchdogPeriod(int32_t ms) { return Set(t_.WatchdogPeriodMs, ms); }
    constexpr TestTimings& RealRun(int32_t ms) { return Set(t_.RealRunMs, ms); }

    constexpr operator ServiceTimings() const { return t_; }

private:
    constexpr TestTimings& Set(int32_t& field, int32_t ms) {
        field = ms;
        return *this;
    }

    ServiceTimings t_{};
};

// A whole start and stop in seconds rather than half a minute; the launch settle and the
// watchdog's period stay the program's.
constexpr ServiceTimings QuickTimings = TestTimings().MiraiHeadStart(1500).StopGrace(2000);
// Every wait of a start and a stop a few tenths of a second; the watchdog's period stays the
// program's.
constexpr ServiceTimings BriskTimings = TestTimings().LaunchSettle(300).MiraiHeadStart(300).StopGrace(300);

}  // namespace svctest
