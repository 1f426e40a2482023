// Linked into VelmoBotRunSeamed.exe in place of the program's own waits: with a file named
// "service-timings" beside the executable, each of its lines "Name=milliseconds" (the name of a
// field of ServiceTimings) sets that wait. End-to-end tests that check what happens in which
// order run their starts and stops in seconds this way; the program as shipped reads no such file.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/AppConfig.h"
#include "services/ServiceTimings.h"
#include "support/TempDir.h"

namespace {

int32_t* Field(ServiceTimings& t, const std::string& name) {
    const struct {
        const char* name;
        int32_t ServiceTimings::*field;
    } fields[] = {
        {"LaunchSettleMs", &ServiceTimings::LaunchSettleMs},
        {"MiraiHeadStartMs", &ServiceTimings::MiraiHeadStartMs},
        {"CtrlCToKeysMs", &ServiceTimings::CtrlCToKeysMs},
        {"StopGraceMs", &ServiceTimings::StopGraceMs},
        {"WatchdogPeriodMs", &ServiceTimings::WatchdogPeriodMs},
        {"RealRunMs", &ServiceTimings::RealRunMs},
    };
    for (const auto& f : fields)
        if (name == f.name) return &(t.*f.field);
    return nullptr;
}

ServiceTimings ReadTimings() {
    ServiceTimings timings;
    const std::string text = ReadFileBytes(ExecutableFolder() + L"\\service-timings");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (int32_t* field = Field(timings, line.substr(0, equals)))
            *field = static_cast<int32_t>(std::strtol(line.c_str() + equals + 1, nullptr, 10));
    }
    return timings;
}

}  // namespace

const ServiceTimings& Timings() {
    static const ServiceTimings timings = ReadTimings();
    return timings;
}
