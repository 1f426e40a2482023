// What the watchdog's idle tick costs: two services alive, looked at the way the tick looks at
// them. Before: each service's id searched in a fresh list of every process. Now: each service's
// process opened by its id and its creation time compared. Prints figures; not a test.
// Usage: idle_check_bench [ticks] [extra idle processes]
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/Watchdog.h"
#include "support/ServiceTestSupport.h"

using namespace svctest;

namespace {

struct Cost {
    double WallUs;  // per tick
    double CpuUs;   // this thread's kernel and user time per tick
};

uint64_t ThreadCpu() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto value = [](FILETIME t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

Cost Measure(int ticks, const std::function<bool()>& tick) {
    for (int i = 0; i < 20; ++i) tick();
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    const uint64_t cpuBegin = ThreadCpu();
    QueryPerformanceCounter(&begin);
    int alive = 0;
    for (int i = 0; i < ticks; ++i) alive += tick() ? 1 : 0;
    QueryPerformanceCounter(&end);
    const uint64_t cpuEnd = ThreadCpu();
    if (alive != ticks) std::printf("  (the services were not alive on %d ticks)\n", ticks - alive);
    return {double(end.QuadPart - begin.QuadPart) * 1e6 / double(frequency.QuadPart) / ticks,
            double(cpuEnd - cpuBegin) / 10.0 / ticks};
}

size_t ProcessCount() {
    std::vector<DWORD> ids(1u << 16);
    DWORD bytes = 0;
    EnumProcesses(ids.data(), (DWORD)(ids.size() * sizeof(DWORD)), &bytes);
    return bytes / sizeof(DWORD);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int ticks = argc > 1 ? _wtoi(argv[1]) : 2000;
    const int extra = argc > 2 ? _wtoi(argv[2]) : 0;
    FixtureFolder folder;
    const std::wstring service = folder.Add(L"svc_ignore.exe");
    // Without consoles: their output would mix with the figures, and liveness does not need them.
    StartedProcess mirai = StartProcess(service, DETACHED_PROCESS), velmo = StartProcess(service, DETACHED_PROCESS);
    std::vector<StartedProcess> others;
    for (int i = 0; i < extra; ++i) others.push_back(StartProcess(service, DETACHED_PROCESS));
    RecordService(Slot(MiraiService), mirai.Pid);
    RecordService(Slot(VelmoService), velmo.Pid);

    std::printf("processes in the system: %zu, ticks: %d\n", ProcessCount(), ticks);
    const Cost listed = Measure(ticks, [&] { return IsProcessAlive(mirai.Pid) && IsProcessAlive(velmo.Pid); });
    const Cost opened =
        Measure(ticks, [&] { return IsServiceAlive(Slot(MiraiService)) && IsServiceAlive(Slot(VelmoService)); });
    OpenSequences();
    ServicesRunning = 1;
    const Cost tick = Measure(ticks, [] {
        WatchdogTick();
        return true;
    });
    ServicesRunning = 0;
    std::printf("two services looked at, per tick (wall / this thread's CPU, microseconds):\n");
    std::printf("  by the process list (before): %9.1f / %9.1f\n", listed.WallUs, listed.CpuUs);
    std::printf("  by id and creation time (now): %9.1f / %9.1f\n", opened.WallUs, opened.CpuUs);
    std::printf("  a whole idle WatchdogTick (now): %7.1f / %9.1f\n", tick.WallUs, tick.CpuUs);
    std::printf("per hour of idle watching (1200 ticks), wall ms: before %.1f, now %.1f\n", listed.WallUs * 1.2,
                opened.WallUs * 1.2);
    return 0;
}
