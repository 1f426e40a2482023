// velmo_soak MINUTES [SECONDS_BETWEEN_KILLS]: runs the real VelmoBotRun.exe with two console
// services for MINUTES, ends one of them from outside every few seconds (Mirai and Velmo in
// turn), and prints what the manager did: restarts, how long from the kill to the restart notice
// and to the new process, its memory and handles at the start and the end, and whether any
// service process outlived its exit.
// Needs VelmoBotRun.exe and svc_console.exe beside it. Prints figures on the error stream (the
// services' own output shares the standard one under Wine); it is not a test.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/MainWindowIds.h"
#include "base/UniqueHandle.h"
#include "e2e/Harness.h"
#include "services/ProcessTree.h"
#include "support/ServiceTestSupport.h"

namespace {

// The system handle list, declared here from its documented layout: GetProcessHandleCount
// answers 0 for other processes under Wine, this list counts them everywhere.
constexpr ULONG SystemExtendedHandleInformation = 64;
constexpr LONG StatusInfoLengthMismatch = (LONG)0xC0000004;

struct HandleEntryEx {
    PVOID Object;
    ULONG_PTR UniqueProcessId;
    ULONG_PTR HandleValue;
    ULONG GrantedAccess;
    USHORT CreatorBackTraceIndex;
    USHORT ObjectTypeIndex;
    ULONG HandleAttributes;
    ULONG Reserved;
};

struct HandleListEx {
    ULONG_PTR NumberOfHandles;
    ULONG_PTR Reserved;
    HandleEntryEx Handles[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

// Handles the process holds; -1 when the list cannot be read.
long HandleCount(uint32_t pid) {
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query) return -1;
    std::vector<unsigned char> buffer(1 << 20);
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        LONG status = query(SystemExtendedHandleInformation, buffer.data(), (ULONG)buffer.size(), &needed);
        if (status == StatusInfoLengthMismatch) {
            buffer.resize(std::max<size_t>(buffer.size() * 2, (size_t)needed + 65536));
            continue;
        }
        if (status < 0) return -1;
        auto* list = reinterpret_cast<const HandleListEx*>(buffer.data());
        long count = 0;
        for (ULONG_PTR i = 0; i < list->NumberOfHandles; ++i)
            if (list->Handles[i].UniqueProcessId == pid) ++count;
        return count;
    }
    return -1;
}

struct Sample {
    double privateMb = 0, workingSetMb = 0;
    long handles = -1;
};

Sample Measure(uint32_t pid) {
    Sample s;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (process && GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                        sizeof counters)) {
        // PrivateUsage answers 0 under Wine; PagefileUsage is the same figure on Windows.
        s.privateMb = double(counters.PagefileUsage) / (1024.0 * 1024.0);
        s.workingSetMb = double(counters.WorkingSetSize) / (1024.0 * 1024.0);
    }
    s.handles = HandleCount(pid);
    return s;
}

// The live process running exe, 0 when there is none.
uint32_t ProcessOf(const TestFolder& folder, const std::wstring& exe) {
    for (uint32_t pid : folder.Processes())
        if (CompareStringOrdinal(ProcessImage(pid).c_str(), -1, exe.c_str(), -1, TRUE) == CSTR_EQUAL &&
            ProcessAlive(pid))
            return pid;
    return 0;
}

// The system clock in 100 ns units, as a process's creation time is given.
uint64_t SystemNow() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// The creation time of a process that has just been created. Asked from another process at that
// moment, Wine sometimes answers a time far in the future (0x5555555555555555); it is right a
// moment later.
std::optional<uint64_t> CreationTimeOf(uint32_t pid) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::optional<uint64_t> created = ProcessCreationTime(pid);
        if (!created || *created <= SystemNow()) return created;
        Sleep(20);
    }
    return std::nullopt;
}

// The length of the manager's log text; -1 when it does not answer.
long LogLength(const ManagerRun& run) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(run.Control(IdLogBox), WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return -1;
    return (long)length;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}


double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = (size_t)(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fflush(stderr);
}

void PrintSpread(const char* what, const std::vector<double>& seconds) {
    Print("%s: min %.0f ms, median %.0f ms, p90 %.0f ms, max %.0f ms (%zu)\n", what, Percentile(seconds, 0.0) * 1000,
          Percentile(seconds, 0.5) * 1000, Percentile(seconds, 0.9) * 1000, Percentile(seconds, 1.0) * 1000,
          seconds.size());
}

void PrintSample(const char* when, const Sample& s) {
    Print("manager at the %s: private %.1f MB, working set %.1f MB, handles %ld\n", when, s.privateMb,
          s.workingSetMb, s.handles);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const double minutes = argc > 1 ? _wtof(argv[1]) : 1.0;
    const int between = argc > 2 ? _wtoi(argv[2]) : 5;
    if (minutes <= 0 || between <= 0) {
        Print("usage: velmo_soak MINUTES [SECONDS_BETWEEN_KILLS]\n");
        return 2;
    }

    TestFolder folder(L"soak");
    CreateDirectoryW((folder / L"mirai").c_str(), nullptr);
    CreateDirectoryW((folder / L"velmo").c_str(), nullptr);
    const std::wstring services[2] = {folder / L"mirai\\Mirai.exe", folder / L"velmo\\Velmo.exe"};
    const wchar_t* const names[2] = {L"Mirai", L"Velmo"};
    for (const auto& exe : services)
        if (!CopyBinary(L"svc_console.exe", exe)) {
            Print("soak: svc_console.exe is not beside velmo_soak.exe\n");
            return 1;
        }
    const std::string ini = "[VelmoBotRun]\r\nMiraiPath=mirai\\Mirai.exe\r\nVelmoPath=velmo\\Velmo.exe\r\n"
                            "CloudUrl=\r\nAutoVelmo=1\r\n";
    ManagerRun run(folder, ini);
    if (!run.Started()) {
        Print("soak: the manager did not show its window\n");
        return 1;
    }
    if (!run.WaitForLog(svctest::StartDone, 60000)) {
        Print("soak: the services did not start\n");
        return 1;
    }
    const Sample atStart = Measure(run.Pid());
    PrintSample("start", atStart);

    std::vector<double> latencies, notices;
    int kills = 0, missed = 0;
    const LARGE_INTEGER began = Now();
    LARGE_INTEGER lastReport = began;
    while (Seconds(began, Now()) < minutes * 60.0 && run.Alive()) {
        const int which = kills % 2;
        const uint32_t old = ProcessOf(folder, services[which]);
        const LARGE_INTEGER killed = Now();
        if (old) {
            // Nothing else is logged between a kill and its restart: the log's first growth after
            // the kill is the restart notice. The new process counts from its creation time.
            const long logLength = LogLength(run);
            const uint64_t killedAt = SystemNow();
            KillProcess(old);
            ++kills;
            uint32_t fresh = 0;
            bool noticed = false;
            const bool back = WaitUntil(
                [&] {
                    if (!noticed && LogLength(run) != logLength) {
                        noticed = true;
                        notices.push_back(Seconds(killed, Now()));
                    }
                    return (fresh = ProcessOf(folder, services[which])) != 0 && fresh != old;
                },
                30000, 2);
            const std::optional<uint64_t> created = back ? CreationTimeOf(fresh) : std::nullopt;
            if (created)
                latencies.push_back(double(*created > killedAt ? *created - killedAt : 0) / 1e7);
            else {
                ++missed;
                Print("soak: %ls did not come back within 30 s\n", names[which]);
            }
        } else {
            ++kills;  // its turn passes; the watchdog is still bringing it back
        }
        // The next kill a few seconds after this one.
        WaitUntil([&] { return Seconds(killed, Now()) >= between; }, between * 1000 + 1000, 100);
        if (Seconds(lastReport, Now()) >= 60.0) {
            lastReport = Now();
            Print("soak: %.1f min, %zu restarts\n", Seconds(began, lastReport) / 60.0, latencies.size());
        }
    }
    // Let a restart under way finish before the last figures.
    WaitUntil([] { return false; }, 4000, 100);
    const Sample atEnd = Measure(run.Pid());
    const int logged = run.CountLog(svctest::RestartNotice(L"Mirai").Text) +
                       run.CountLog(svctest::RestartNotice(L"Velmo").Text);

    const LARGE_INTEGER exitChosen = Now();
    run.ChooseExitFromTray();
    const bool ended = run.WaitForExit(60000);
    const double exitTook = Seconds(exitChosen, Now());
    // Whatever the stop left behind has a moment to go before it counts as left over.
    WaitUntil([&] { return folder.Processes().empty(); }, 5000, 100);
    const size_t left = folder.Processes().size();

    Print("soak: %.1f minutes, a service ended from outside every %d s\n", Seconds(began, exitChosen) / 60.0,
          between);
    Print("restarts done: %zu of %d kills (the manager logged %d restart notices), %d not back within 30 s\n",
          latencies.size(), kills, logged, missed);
    PrintSpread("kill to new process alive", latencies);
    PrintSpread("kill to restart notice", notices);
    PrintSample("start", atStart);
    PrintSample("end", atEnd);
    Print("exit: %s after %.1f s; service processes left after the exit: %zu\n", ended ? "ended" : "DID NOT END",
          exitTook, left);
    return ended && left == 0 && missed == 0 ? 0 : 1;
}
