// The services driven through the real VelmoBotRun.exe at its real timing: start, stop, failed
// launches, the console buttons, the control states, auto-start and exit.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/FormIds.h"
#include "base/Text.h"
#include "e2e/Harness.h"
#include "log/Log.h"
#include "services/ConsoleControl.h"
#include "support/ServiceTestSupport.h"

using svctest::FixtureEvent;
using svctest::HasEvent;
using svctest::LogEntry;
using svctest::ReadEvents;

namespace {

const std::wstring StartBegins = L"～★　后台服务启动开始　★～";
const std::wstring WaitNotice = L"～☆　将花费几秒等待 Mirai 后台启动...";
const std::wstring StartDone = L"～★　后台服务启动完成　★～";
const std::vector<LogEntry> StopLines = {
    {1, L"～★　后台服务停止开始　★～"},
    {2, L"～　Velmo 服务已停止　～"},
    {2, L"～　Mirai 服务已停止　～"},
    {1, L"～★　后台服务停止完成　★～"},
};
const std::wstring SettingsApplied = L"～★　软件设置已更新　★～";

LogEntry Outcome(const std::wstring& name, bool ok) {
    return {ok ? 2 : 4, L"～　" + name + L" 服务启动" + (ok ? L"完毕" : L"失败") + L"　～"};
}
LogEntry IdLine(const std::wstring& name, uint32_t pid) {
    return {3, L"～　" + name + L" 服务进程ID：" + std::to_wstring(pid) + L"　～"};
}

// The labelled lines of the manager's log ("[label] HH:MM:SS  text") after the settings line.
std::vector<LogEntry> ServiceEntries(const ManagerRun& run) {
    std::vector<LogEntry> out;
    for (const std::wstring& line : run.LogLines()) {
        for (int level = 1; level <= 4; ++level) {
            std::wstring label = L"[" + std::wstring(LogLevelLabel(level)) + L"] ";
            if (line.compare(0, label.size(), label) == 0 && line.size() >= label.size() + 10) {
                std::wstring text = line.substr(label.size() + 10);
                if (text == SettingsApplied)
                    out.clear();
                else
                    out.push_back({level, text});
                break;
            }
        }
    }
    return out;
}

// The process id a "进程ID：" line names.
uint32_t IdIn(const LogEntry& entry) {
    size_t colon = entry.Text.find(L"：");
    return colon == std::wstring::npos ? 0 : (uint32_t)wcstoul(entry.Text.c_str() + colon + 1, nullptr, 10);
}

std::vector<LogEntry> Concat(std::vector<LogEntry> a, const std::vector<LogEntry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string Ini(const std::wstring& mirai, const std::wstring& velmo, bool autoStart,
                const std::wstring& cloud = L"") {
    return "[VelmoBotRun]\r\nMiraiPath=" + Utf16ToGbk(mirai) + "\r\nVelmoPath=" + Utf16ToGbk(velmo) +
           "\r\nCloudUrl=" + Utf16ToGbk(cloud) + "\r\nAutoVelmo=" + (autoStart ? "1" : "0") + "\r\n";
}

// Copies a fixture into the folder (making subfolders) and returns its path there.
std::wstring Place(const TestFolder& folder, const std::wstring& fixture, const std::wstring& as) {
    std::wstring target = folder / as;
    size_t slash = as.find_last_of(L'\\');
    if (slash != std::wstring::npos) CreateDirectoryW((folder / as.substr(0, slash)).c_str(), nullptr);
    CopyBinary(fixture, target);
    return target;
}

std::vector<FixtureEvent> EventsOf(const std::wstring& exe) {
    return ReadEvents(exe.substr(0, exe.find_last_of(L'.')) + L".events");
}

bool ConsoleHidden(uint32_t pid) {
    HWND console = ConsoleWindowOfProcess(pid);
    return console && !IsWindowVisible(console);
}

struct Buttons {
    bool start, stop, cloud, mirai, velmo, settings;
};

void ExpectEnabled(const ManagerRun& run, const Buttons& b, const char* where) {
    EXPECT_EQ(run.Enabled(IdButtonStart), b.start) << where;
    EXPECT_EQ(run.Enabled(IdButtonStop), b.stop) << where;
    EXPECT_EQ(run.Enabled(IdButtonCloud), b.cloud) << where;
    EXPECT_EQ(run.Enabled(IdButtonMirai), b.mirai) << where;
    EXPECT_EQ(run.Enabled(IdButtonVelmo), b.velmo) << where;
    EXPECT_EQ(run.Enabled(IdButtonSettings), b.settings) << where;
}

bool Matches(const ManagerRun& run, const Buttons& b) {
    return run.Enabled(IdButtonStart) == b.start && run.Enabled(IdButtonStop) == b.stop &&
           run.Enabled(IdButtonCloud) == b.cloud && run.Enabled(IdButtonMirai) == b.mirai &&
           run.Enabled(IdButtonVelmo) == b.velmo && run.Enabled(IdButtonSettings) == b.settings;
}

uint64_t ExitTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    return (uint64_t(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

TEST(Services, StartTogglesConsolesAndStop) {
    TestFolder folder(L"svc-full");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_ignore.exe", L"velmo \u4E57\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false, L"https://cloud.example/"));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(SettingsApplied, 10000));
    ASSERT_TRUE(WaitFor([&] { return run.Enabled(IdButtonStart); }, 5000));
    // Valid paths, nothing running: only start and settings (the cloud button shows, disabled).
    ExpectEnabled(run, {true, false, false, false, false, true}, "before the start");
    EXPECT_TRUE(run.Visible(IdButtonCloud));

    // Two requests close together: the second finds the services up and writes nothing.
    run.Click(IdButtonStart);
    run.Click(IdButtonStart);
    ULONGLONG sawWait = 0, sawVelmo = 0;
    bool lockedDuringWait = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            auto entries = ServiceEntries(run);
            if (!sawWait && entries.size() >= 4) {
                sawWait = GetTickCount64();
                lockedDuringWait = Matches(run, {false, false, false, false, false, false});
            }
            if (!sawVelmo && entries.size() >= 5) sawVelmo = GetTickCount64();
            return entries.size() >= 7;
        },
        30000, 20));
    EXPECT_TRUE(lockedDuringWait) << "every action control is locked while the sequence runs";
    EXPECT_GE(sawVelmo - sawWait, 9750u) << "9000 ms wait plus Velmo's 900 ms launch";

    auto entries = ServiceEntries(run);
    ASSERT_EQ(entries.size(), 7u);
    const uint32_t miraiPid = IdIn(entries[2]), velmoPid = IdIn(entries[5]);
    EXPECT_EQ(entries, (std::vector<LogEntry>{{1, StartBegins},
                                              Outcome(L"Mirai", true),
                                              IdLine(L"Mirai", miraiPid),
                                              {3, WaitNotice},
                                              Outcome(L"Velmo", true),
                                              IdLine(L"Velmo", velmoPid),
                                              {1, StartDone}}));
    const auto lines = run.LogLines();
    EXPECT_GE(LogLineSeconds(lines[lines.size() - 3]) - LogLineSeconds(lines[lines.size() - 4]), 9);
    EXPECT_EQ(miraiPid, svctest::PidOfEvent(EventsOf(mirai), L"start"));
    EXPECT_EQ(velmoPid, svctest::PidOfEvent(EventsOf(velmo), L"start"));
    EXPECT_TRUE(ProcessAlive(miraiPid));
    EXPECT_TRUE(ProcessAlive(velmoPid));
    EXPECT_TRUE(ConsoleHidden(miraiPid));
    EXPECT_TRUE(ConsoleHidden(velmoPid));
    ASSERT_TRUE(WaitFor([&] { return Matches(run, {false, true, true, true, true, false}); }, 5000));
    EXPECT_EQ(run.Caption(IdButtonMirai), L"显示 Mirai");
    EXPECT_EQ(run.Caption(IdButtonVelmo), L"显示 Velmo");
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(ServiceEntries(run).size(), 7u) << "the second request wrote nothing";

    // The console button: hidden -> shown and in front -> hidden, the caption following.
    const HWND miraiConsole = ConsoleWindowOfProcess(miraiPid);
    ASSERT_NE(miraiConsole, nullptr);
    run.Click(IdButtonMirai);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(miraiConsole) != FALSE; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == miraiConsole; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return run.Caption(IdButtonMirai) == L"隐藏 Mirai"; }, 5000));
    EXPECT_EQ(run.Caption(IdButtonVelmo), L"显示 Velmo");
    run.Click(IdButtonMirai);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(miraiConsole) == FALSE; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return run.Caption(IdButtonMirai) == L"显示 Mirai"; }, 5000));

    // Stop: Velmo (ignores Ctrl+C) is killed after 6000 ms, then Mirai answers and ends by itself.
    UniqueHandle watchMirai = svctest::OpenForWatching(miraiPid), watchVelmo = svctest::OpenForWatching(velmoPid);
    const uint64_t stopBegan = Now();
    run.Click(IdButtonStop);
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 11; }, 30000));
    const auto afterStop = ServiceEntries(run);
    EXPECT_EQ(std::vector<LogEntry>(afterStop.begin() + 7, afterStop.end()), StopLines);
    ASSERT_TRUE(WaitFor([&] { return !ProcessAlive(miraiPid) && !ProcessAlive(velmoPid); }, 3000));
    EXPECT_GE(ExitTime(watchVelmo.get()) - stopBegan, 60000000u) << "Velmo had its 6000 ms";
    EXPECT_TRUE(HasEvent(EventsOf(velmo), L"ctrl-c ignored"));
    EXPECT_FALSE(HasEvent(EventsOf(velmo), L"exit 0"));
    EXPECT_TRUE(HasEvent(EventsOf(mirai), L"exit 0")) << "Mirai answered Y and Enter";
    EXPECT_EQ(svctest::ExitCodeOf(watchMirai.get()), 0u);
    const uint64_t miraiEnded = ExitTime(watchMirai.get()) - stopBegan;
    EXPECT_GE(miraiEnded, 60000000u) << "after Velmo's stop";
    EXPECT_LT(miraiEnded, 100000000u) << "Mirai ended by itself, well before its own 6000 ms ran out";
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{run.Pid()});
    ASSERT_TRUE(WaitFor([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
}

TEST(Services, MiraiFailingMeansNoWaitNoVelmoAndAStopOfNothing) {
    TestFolder folder(L"svc-mirai-fails");
    const std::wstring mirai = Place(folder, L"svc_quick.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return run.Enabled(IdButtonStart); }, 10000));
    run.Click(IdButtonStart);
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 7; }, 15000));
    WaitFor([] { return false; }, 1000);
    const uint32_t miraiPid = svctest::PidOfEvent(EventsOf(mirai), L"start");
    ASSERT_NE(miraiPid, 0u);
    // The stop finds nothing alive: its four lines at once, levels 1, 2, 2, 1.
    EXPECT_EQ(ServiceEntries(run),
              Concat({{1, StartBegins}, Outcome(L"Mirai", false), IdLine(L"Mirai", miraiPid)}, StopLines));
    const auto lines = run.LogLines();
    EXPECT_LE(LogLineSeconds(lines.back()) - LogLineSeconds(lines[lines.size() - 7]), 3) << "no wait anywhere";
    EXPECT_TRUE(EventsOf(velmo).empty()) << "Velmo is never launched";
    ASSERT_TRUE(WaitFor([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
}

TEST(Services, VelmoFailingStopsMirai) {
    TestFolder folder(L"svc-velmo-fails");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_quick.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return run.Enabled(IdButtonStart); }, 10000));
    run.Click(IdButtonStart);
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 10; }, 40000));
    const uint32_t miraiPid = svctest::PidOfEvent(EventsOf(mirai), L"start");
    const uint32_t velmoPid = svctest::PidOfEvent(EventsOf(velmo), L"start");
    EXPECT_EQ(ServiceEntries(run), Concat({{1, StartBegins},
                                           Outcome(L"Mirai", true),
                                           IdLine(L"Mirai", miraiPid),
                                           {3, WaitNotice},
                                           Outcome(L"Velmo", false),
                                           IdLine(L"Velmo", velmoPid)},
                                          StopLines));
    EXPECT_TRUE(HasEvent(EventsOf(mirai), L"exit 0")) << "Mirai was stopped with the stop keys";
    EXPECT_TRUE(WaitFor([&] { return !ProcessAlive(miraiPid); }, 2000));
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{run.Pid()});
    ASSERT_TRUE(WaitFor([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
}

TEST(Services, OneServiceDeadWhileRunningLeavesTheOthersButtons) {
    TestFolder folder(L"svc-one-dead");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, true, L"https://cloud.example/"));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 7; }, 30000));
    auto pidOf = [&](const std::wstring& exe) {
        uint32_t last = 0;
        for (const auto& e : EventsOf(exe))
            if (e.Text.rfind(L"start", 0) == 0) last = e.Pid;
        return last;
    };
    const std::wstring velmoBehaviour = folder / L"velmo\\Velmo.behaviour";
    const std::wstring miraiBehaviour = folder / L"mirai\\Mirai.behaviour";

    // Velmo gone, and every restart of it ends at once: Mirai's controls stay usable.
    WriteTextFile(velmoBehaviour, "exit_after_ms=1\r\n");
    KillProcess(pidOf(velmo));
    ASSERT_TRUE(WaitFor([&] { return run.CountLog(L"～　Velmo 服务启动失败　～") >= 1; }, 8000));
    EXPECT_TRUE(WaitFor([&] { return Matches(run, {false, true, true, true, false, false}); }, 3000))
        << "Mirai alive, Velmo dead";

    // Velmo back, Mirai gone for good.
    DeleteFileW(velmoBehaviour.c_str());
    ASSERT_TRUE(WaitFor([&] { return run.CountLog(L"～　Velmo 服务启动完毕　～") >= 2; }, 8000));
    WriteTextFile(miraiBehaviour, "exit_after_ms=1\r\n");
    KillProcess(pidOf(mirai));
    ASSERT_TRUE(WaitFor([&] { return run.CountLog(L"～　Mirai 服务启动失败　～") >= 1; }, 8000));
    EXPECT_TRUE(WaitFor([&] { return Matches(run, {false, true, true, false, true, false}); }, 3000))
        << "Mirai dead, Velmo alive";

    run.ChooseExitFromTray();
    EXPECT_TRUE(run.WaitForExit(30000));
    EXPECT_TRUE(folder.Processes().empty());
}

TEST(Services, AutoStartAtLaunchAndExitWithBothRunningLeaveNoProcess) {
    TestFolder folder(L"svc-auto-exit");
    // Mirai through a run file whose program ignores Ctrl+C; Velmo the demo bot.
    const std::wstring run_file = Place(folder, L"svc_run.cmd", L"mirai\\mcl.cmd");
    const std::wstring loader = Place(folder, L"svc_ignore.exe", L"mirai\\svc_console.exe");
    const std::wstring velmo = Place(folder, L"demo_velmo.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(run_file, velmo, true));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 7; }, 30000));
    auto entries = ServiceEntries(run);
    EXPECT_EQ(entries.front(), (LogEntry{1, StartBegins}));
    EXPECT_EQ(entries.back(), (LogEntry{1, StartDone}));
    const uint32_t interpreter = IdIn(entries[2]);
    const uint32_t loaderPid = svctest::PidOfEvent(EventsOf(loader), L"start");
    ASSERT_NE(loaderPid, 0u);
    EXPECT_NE(loaderPid, interpreter);
    EXPECT_TRUE(ConsoleHidden(interpreter));
    EXPECT_FALSE(IsWindowVisible(run.Window())) << "auto-start hides the window";
    // The sequence's closing refresh unlocks the exit item too.
    ASSERT_TRUE(WaitFor([&] { return run.Enabled(IdButtonStop); }, 5000));

    const ULONGLONG began = GetTickCount64();
    run.ChooseExitFromTray();
    ASSERT_TRUE(run.WaitForExit(30000));
    EXPECT_GE(GetTickCount64() - began, 11000u) << "both services had their 6000 ms";
    EXPECT_FALSE(ProcessAlive(interpreter));
    EXPECT_FALSE(ProcessAlive(loaderPid)) << "the program the run file started ends too";
    EXPECT_TRUE(folder.Processes().empty());
}

TEST(Services, AutoStartWithAMissingRunFileLogsIdZero) {
    TestFolder folder(L"svc-missing");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(folder / L"mirai\\mcl.cmd", velmo, true));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitFor([&] { return ServiceEntries(run).size() >= 7; }, 15000));
    EXPECT_EQ(ServiceEntries(run),
              Concat({{1, StartBegins}, Outcome(L"Mirai", false), IdLine(L"Mirai", 0)}, StopLines));
    EXPECT_TRUE(EventsOf(velmo).empty());
    // Invalid paths: every action button but settings stays disabled.
    ASSERT_TRUE(WaitFor([&] { return Matches(run, {false, false, false, false, false, true}); }, 5000));
}
