// The services driven through VelmoBotRun.exe: start, stop, failed launches, the console buttons,
// the control states, auto-start and exit. The first test proves the real waits of a start and a
// stop; those that check order run the seamed build with short waits.
#include <gtest/gtest.h>

#include <windows.h>

#include "e2e/ManagedServices.h"

using namespace e2esvc;

TEST(Services, StartTogglesConsolesAndStop) {
    TestFolder folder(L"svc-full");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_ignore.exe", L"velmo \u4E57\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false, L"https://cloud.example/"));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForLog(SettingsApplied, 10000));
    ASSERT_TRUE(WaitUntil([&] { return run.Enabled(IdButtonStart); }, 5000));
    // Valid paths, nothing running: only start and settings (the cloud button shows, disabled).
    ExpectEnabled(run, {true, false, false, false, false, true}, "before the start");
    EXPECT_TRUE(run.Visible(IdButtonCloud));

    // Two requests close together: the second finds the services up and writes nothing.
    const ULONGLONG clicked = GetTickCount64();
    run.Click(IdButtonStart);
    run.Click(IdButtonStart);
    bool sawWait = false;
    ULONGLONG sawVelmo = 0;
    bool lockedDuringWait = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            auto entries = ServiceEntries(run);
            if (!sawWait && entries.size() >= 4) {
                sawWait = true;
                lockedDuringWait = Matches(run, {false, false, false, false, false, false});
            }
            if (!sawVelmo && entries.size() >= 5) sawVelmo = GetTickCount64();
            return entries.size() >= 7;
        },
        30000, 20));
    EXPECT_TRUE(lockedDuringWait) << "every action control is locked while the sequence runs";
    // Seen no sooner than it was written, however late this thread looked: measured from the
    // click, which came before the sequence began.
    EXPECT_GE(sawVelmo - clicked, 10800u) << "Mirai's 900 ms launch, the 9000 ms wait and Velmo's 900 ms launch";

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
    // Each fixture writes its start when a busy machine lets it run, which can be after the
    // manager's launch has found it alive.
    ASSERT_TRUE(WaitUntil([&] { return svctest::PidOfEvent(EventsOf(velmo), L"start") != 0; }, 10000));
    EXPECT_EQ(miraiPid, svctest::PidOfEvent(EventsOf(mirai), L"start"));
    EXPECT_EQ(velmoPid, svctest::PidOfEvent(EventsOf(velmo), L"start"));
    EXPECT_TRUE(ProcessAlive(miraiPid));
    EXPECT_TRUE(ProcessAlive(velmoPid));
    EXPECT_TRUE(ConsoleHidden(miraiPid));
    EXPECT_TRUE(ConsoleHidden(velmoPid));
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {false, true, true, true, true, false}); }, 5000));
    EXPECT_EQ(run.Caption(IdButtonMirai), L"显示 Mirai");
    EXPECT_EQ(run.Caption(IdButtonVelmo), L"显示 Velmo");

    // The console button: hidden -> shown and in front -> hidden, the caption following.
    const HWND miraiConsole = ConsoleWindowOfProcess(miraiPid);
    ASSERT_NE(miraiConsole, nullptr);
    run.Click(IdButtonMirai);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(miraiConsole) != FALSE; }, 5000));
    if (svctest::ForegroundOnRequest()) {
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == miraiConsole; }, 5000));
    }
    EXPECT_TRUE(WaitUntil([&] { return run.Caption(IdButtonMirai) == L"隐藏 Mirai"; }, 5000));
    EXPECT_EQ(run.Caption(IdButtonVelmo), L"显示 Velmo");
    run.Click(IdButtonMirai);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(miraiConsole) == FALSE; }, 5000));
    EXPECT_TRUE(WaitUntil([&] { return run.Caption(IdButtonMirai) == L"显示 Mirai"; }, 5000));

    // Stop: Velmo (ignores Ctrl+C) is killed after 6000 ms, then Mirai answers and ends by itself.
    UniqueHandle watchMirai = svctest::OpenForWatching(miraiPid), watchVelmo = svctest::OpenForWatching(velmoPid);
    const uint64_t stopBegan = Now();
    run.Click(IdButtonStop);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 12; }, 30000));
    const auto afterStop = ServiceEntries(run);
    EXPECT_EQ(std::vector<LogEntry>(afterStop.begin() + 7, afterStop.end()), svctest::StopLinesForcing(true, false))
        << "Velmo's end by force said, Mirai's clean end not";
    ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(miraiPid) && !ProcessAlive(velmoPid); }, 3000));
    EXPECT_GE(ExitTime(watchVelmo.get()) - stopBegan, 60000000u) << "Velmo had its 6000 ms";
    EXPECT_TRUE(HasEvent(EventsOf(velmo), L"ctrl-c ignored"));
    EXPECT_FALSE(HasEvent(EventsOf(velmo), L"exit 0"));
    EXPECT_TRUE(HasEvent(EventsOf(mirai), L"exit 0")) << "Mirai answered Y and Enter";
    EXPECT_EQ(svctest::ExitCodeOf(watchMirai.get()), 0u);
    const uint64_t miraiEnded = ExitTime(watchMirai.get()) - stopBegan;
    EXPECT_GE(miraiEnded, 60000000u) << "after Velmo's stop";
    EXPECT_LT(miraiEnded, 120000000u) << "Mirai ended by itself, before its own 6000 ms ran out";
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{run.Pid()});
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));

    // The second start request waited for the first sequence; whatever it did is over once the
    // manager has ended, and its history is complete then.
    run.ChooseExitFromTray();
    ASSERT_TRUE(run.WaitForExit(30000));
    const std::string history = History(folder);
    EXPECT_EQ(CountInHistory(history, StartBegins), 1) << "the second request wrote nothing\n" << history;
    EXPECT_EQ(svctest::CountEvents(EventsOf(mirai), L"start"), 1u) << "nor launched anything";
    EXPECT_EQ(svctest::CountEvents(EventsOf(velmo), L"start"), 1u) << "nor launched anything";
}

// A launch that fails, whatever the machine's speed: the run file goes away once the settings
// have found it (a program that ends at once might still be starting when a busy machine looks
// after the launch's 900 ms; the in-process tests cover that case with the look waited for).
TEST(Services, MiraiFailingMeansNoWaitNoVelmoAndAStopOfNothing) {
    TestFolder folder(L"svc-mirai-fails");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return run.Enabled(IdButtonStart); }, 10000));
    ASSERT_TRUE(MoveFileW(mirai.c_str(), (mirai + L".gone").c_str()));
    run.Click(IdButtonStart);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 8; }, 15000));
    // The sequence ends with the stop's refresh, which gives back start and settings: nothing of
    // the sequence can follow.
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
    // The stop finds nothing alive: its four lines at once, levels 1, 2, 2, 1.
    EXPECT_EQ(ServiceEntries(run), Concat({{1, StartBegins},
                                           Outcome(L"Mirai", false),
                                           IdLine(L"Mirai", 0),
                                           ReasonLine(ERROR_FILE_NOT_FOUND, mirai)},
                                          StopLines));
    EXPECT_TRUE(EventsOf(mirai).empty()) << "nothing was started";
    const auto lines = run.LogLines();
    EXPECT_LE(LogLineSeconds(lines.back()) - LogLineSeconds(lines[lines.size() - 8]), 3) << "no wait anywhere";
    EXPECT_TRUE(EventsOf(velmo).empty()) << "Velmo is never launched";
}

// Velmo's run file goes away once the settings have found it, as Mirai's above.
TEST(Services, VelmoFailingStopsMirai) {
    TestFolder folder(L"svc-velmo-fails");
    const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, false), WithTimings(folder, OrderTimings), ProductAsOnWindows);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return run.Enabled(IdButtonStart); }, 10000));
    ASSERT_TRUE(MoveFileW(velmo.c_str(), (velmo + L".gone").c_str()));
    run.Click(IdButtonStart);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 11; }, 40000));
    uint32_t miraiPid = 0;
    ASSERT_TRUE(WaitUntil([&] { return (miraiPid = svctest::PidOfEvent(EventsOf(mirai), L"start")) != 0; }, 10000));
    EXPECT_EQ(ServiceEntries(run), Concat({{1, StartBegins},
                                           Outcome(L"Mirai", true),
                                           IdLine(L"Mirai", miraiPid),
                                           {3, WaitNotice},
                                           Outcome(L"Velmo", false),
                                           IdLine(L"Velmo", 0),
                                           ReasonLine(ERROR_FILE_NOT_FOUND, velmo)},
                                          StopLines));
    EXPECT_TRUE(HasEvent(EventsOf(mirai), L"exit 0")) << "Mirai was stopped with the stop keys";
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(miraiPid); }, 10000));
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{run.Pid()});
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
}

TEST(Services, OneServiceDeadWhileRunningLeavesTheOthersButtons) {
    Installation::Programs programs;
    programs.cloud = L"https://cloud.example/";
    Installation site(L"svc-one-dead", programs);
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAllWith(started, OrderTimings));
    const ManagerRun& run = *started;
    const TestFolder& folder = site.folder;
    const std::wstring& mirai = site.mirai;
    const std::wstring& velmo = site.velmo;

    // Velmo gone, and its run file with it (a running program may be renamed), so every restart
    // of it fails at once, however busy the machine: Mirai's controls stay usable.
    ASSERT_TRUE(MoveFileW(velmo.c_str(), (velmo + L".gone").c_str()));
    const uint32_t velmoPid = StartedProgram(velmo);
    ASSERT_NE(velmoPid, 0u);
    KillProcess(velmoPid);
    ASSERT_TRUE(WaitUntil([&] { return run.CountLog(L"～　Velmo 服务启动失败　～") >= 1; }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return Matches(run, {false, true, true, true, false, false}); }, 10000))
        << "Mirai alive, Velmo dead";

    // Velmo back, Mirai gone for good.
    ASSERT_TRUE(MoveFileW((velmo + L".gone").c_str(), velmo.c_str()));
    ASSERT_TRUE(WaitUntil([&] { return run.CountLog(L"～　Velmo 服务启动完毕　～") >= 2; }, 20000));
    ASSERT_TRUE(MoveFileW(mirai.c_str(), (mirai + L".gone").c_str()));
    KillProcess(LatestStartPid(mirai));
    ASSERT_TRUE(WaitUntil([&] { return run.CountLog(L"～　Mirai 服务启动失败　～") >= 1; }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return Matches(run, {false, true, true, false, true, false}); }, 10000))
        << "Mirai dead, Velmo alive";

    run.ChooseExitFromTray();
    EXPECT_TRUE(run.WaitForExit(30000));
    EXPECT_TRUE(folder.Processes().empty());
}

TEST(Services, AutoStartAtLaunchAndExitWithBothRunningLeaveNoProcess) {
    // Mirai through a run file whose program ignores Ctrl+C; Velmo the demo bot.
    Installation::Programs programs;
    programs.mirai = L"svc_ignore.exe";
    programs.miraiThroughRunFile = true;
    programs.velmo = L"demo_velmo.exe";
    Installation site(L"svc-auto-exit", programs);
    std::unique_ptr<ManagerRun> run;
    // The start's end, and its closing refresh, which unlocks the exit item too.
    ASSERT_TRUE(site.StartAllWith(run, OrderTimings));
    auto entries = ServiceEntries(*run);
    EXPECT_EQ(entries.front(), (LogEntry{1, StartBegins}));
    const uint32_t interpreter = IdIn(entries[2]);
    const uint32_t loaderPid = site.LoaderPid();
    ASSERT_NE(loaderPid, 0u);
    EXPECT_NE(loaderPid, interpreter);
    EXPECT_TRUE(ConsoleHidden(interpreter));
    EXPECT_FALSE(IsWindowVisible(run->Window())) << "auto-start hides the window";
    EXPECT_TRUE(run->Enabled(IdButtonStop));

    // From the exit's beginning: a menu opened again would otherwise count as grace.
    ASSERT_TRUE(run->ChooseExitFromTray());
    const ULONGLONG began = GetTickCount64();
    ASSERT_TRUE(run->WaitForExit(30000));
    EXPECT_GE(GetTickCount64() - began, 2u * OrderTimings.StopGraceMs - 1000) << "both services had their grace";
    EXPECT_FALSE(ProcessAlive(interpreter));
    EXPECT_FALSE(ProcessAlive(loaderPid)) << "the program the run file started ends too";
    EXPECT_TRUE(site.folder.Processes().empty());
}

TEST(Services, AutoStartWithAMissingRunFileLogsIdZero) {
    TestFolder folder(L"svc-missing");
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(folder / L"mirai\\mcl.cmd", velmo, true));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 9; }, 15000));
    // The batch file's folder is missing too: no working directory for the interpreter.
    EXPECT_EQ(ServiceEntries(run), Concat({{1, L"～　请在 设置 中选择 Mirai mcl 运行文件　～"},
                                           {1, StartBegins},
                                           Outcome(L"Mirai", false),
                                           IdLine(L"Mirai", 0),
                                           ReasonLine(ERROR_DIRECTORY, folder / L"mirai\\mcl.cmd")},
                                          StopLines));
    EXPECT_TRUE(EventsOf(velmo).empty());
    // Invalid paths: every action button but settings stays disabled.
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {false, false, false, false, false, true}); }, 5000));
}

TEST(Services, ARunFileInAFolderTooLongForAWorkingDirectoryFailsCleanly) {
    TestFolder folder(L"svc-long");
    // One folder name takes the path past MAX_PATH; the "\\?\" form lets Windows create it.
    const std::wstring longFolder = folder / std::wstring(MAX_PATH - folder.Path().size(), L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + longFolder).c_str(), nullptr));
    const std::wstring mirai = longFolder + L"\\Mirai.exe";
    ASSERT_TRUE(CopyBinary(L"svc_console.exe", L"\\\\?\\" + mirai));
    const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
    ManagerRun run(folder, Ini(mirai, velmo, true));
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 8; }, 15000));
    // Refused before the system is asked, with the error CreateProcessW gives for such a directory.
    EXPECT_EQ(ServiceEntries(run), Concat({{1, StartBegins}, Outcome(L"Mirai", false), IdLine(L"Mirai", 0),
                                           ReasonLine(ERROR_DIRECTORY, mirai)},
                                          StopLines));
    EXPECT_TRUE(EventsOf(velmo).empty());
    EXPECT_EQ(folder.Processes(), std::vector<uint32_t>{run.Pid()});
    // The controls come back: the run file exists, so start and settings are enabled again.
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
    DeleteFileW((L"\\\\?\\" + mirai).c_str());
    RemoveDirectoryW((L"\\\\?\\" + longFolder).c_str());
}

TEST(Services, AManagerKilledFromOutsideTakesItsServicesAndTheirChildrenAlong) {
    Installation::Programs programs;
    programs.miraiThroughRunFile = true;
    Installation site(L"svc-killed", programs);
    std::unique_ptr<ManagerRun> run;
    ASSERT_TRUE(site.StartAllWith(run, OrderTimings));
    const auto entries = ServiceEntries(*run);
    // The run file's interpreter, the program it started, and Velmo.
    std::vector<UniqueHandle> services;
    for (uint32_t pid : {IdIn(entries[2]), site.LoaderPid(), IdIn(entries[5])}) {
        services.push_back(svctest::OpenForWatching(pid));
        ASSERT_TRUE(services.back()) << pid;
        ASSERT_EQ(WaitForSingleObject(services.back().get(), 0), (DWORD)WAIT_TIMEOUT) << pid;
    }

    KillProcess(run->Pid());
    for (const UniqueHandle& service : services) EXPECT_TRUE(svctest::WaitForProcessEnd(service.get(), 15000));
}
