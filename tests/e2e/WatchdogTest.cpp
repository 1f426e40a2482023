// The watchdog of VelmoBotRun.exe (the seamed build, with short waits but where a test proves
// one): restarts of services ended from outside, the restart limit at the real period, a stop
// that is final, and exits that meet the watchdog at work.
#include <gtest/gtest.h>

#include <windows.h>

#include "e2e/ManagedServices.h"
#include "services/Watchdog.h"

using namespace e2esvc;

namespace {

// The test of the limit proves the program's own period (and the real run that goes with it);
// the start and the stop around it go at the pace of the tests of order.
constexpr ServiceTimings LimitTimings = svctest::TestTimings(OrderTimings)
                                            .WatchdogPeriod(ServiceTimings{}.WatchdogPeriodMs)
                                            .RealRun(ServiceTimings{}.RealRunMs);
constexpr int Period = LimitTimings.WatchdogPeriodMs;
constexpr int Grace = LimitTimings.StopGraceMs;

// The entries from index on.
std::vector<LogEntry> From(const ManagerRun& run, size_t index) {
    auto entries = ServiceEntries(run);
    return index < entries.size() ? std::vector<LogEntry>(entries.begin() + (long)index, entries.end())
                                  : std::vector<LogEntry>{};
}

// The raw lines ("[label] HH:MM:SS  text") that end with text.
std::vector<std::wstring> LinesWith(const ManagerRun& run, const std::wstring& text) {
    std::vector<std::wstring> found;
    for (const auto& line : run.LogLines())
        if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
            found.push_back(line);
    return found;
}

}  // namespace

TEST(WatchdogRun, KilledServicesAreRestartedAndAnExitDuringARestartLeavesNothing) {
    // A look every second, and every end after a launch brings one at once, so the two ends below
    // come to one look in the order they came however soon after its restart Mirai is ended. The
    // start's head start stays long enough (5 s) for the log's whole seconds to tell a restart
    // that waited it from one that did not.
    constexpr ServiceTimings timings = svctest::TestTimings(OrderTimings).MiraiHeadStart(5000).RealRun(0);
    constexpr int Period = timings.WatchdogPeriodMs, Launch = timings.LaunchSettleMs, Grace = timings.StopGraceMs;
    Installation site(L"wd-restart");
    std::unique_ptr<ManagerRun> run;
    ASSERT_TRUE(site.StartAllWith(run, timings));

    // Mirai ended from outside: its button goes disabled, the three lines follow, the button
    // comes back with the new process.
    size_t seen = ServiceEntries(*run).size();
    const uint32_t firstMirai = LatestStartPid(site.mirai);
    const ULONGLONG killed = GetTickCount64();
    KillProcess(firstMirai);
    bool sawDisabled = false;
    ULONGLONG noticed = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (!run->Enabled(IdButtonMirai)) sawDisabled = true;
            if (!noticed && run->CountLog(RestartNotice(L"Mirai").Text) > 0) noticed = GetTickCount64();
            return ServiceEntries(*run).size() >= seen + 3;
        },
        Period + Launch + 4000, 20));
    const ULONGLONG restarted = GetTickCount64() - killed;
    const uint32_t secondMirai = StartedProgram(site.mirai, 2);
    ASSERT_NE(secondMirai, firstMirai);
    EXPECT_EQ(From(*run, seen),
              (std::vector<LogEntry>{RestartNotice(L"Mirai"), Outcome(L"Mirai", true), IdLine(L"Mirai", secondMirai)}));
    EXPECT_LE(noticed - killed, (ULONGLONG)Period + 2000) << "the next tick notices";
    EXPECT_LE(restarted, (ULONGLONG)(Period + Launch + 3000));
    EXPECT_TRUE(sawDisabled) << "the dead service's console button is disabled during the restart";
    EXPECT_TRUE(WaitUntil([&] { return Matches(*run, {false, true, false, true, true, false}); }, 3000))
        << "and enabled again by the refresh after it";
    EXPECT_TRUE(ProcessAlive(secondMirai));
    EXPECT_TRUE(ConsoleHidden(secondMirai));

    // Both at once: one tick, Mirai's lines and then Velmo's, without the start's long wait.
    seen = ServiceEntries(*run).size();
    const uint32_t firstVelmo = LatestStartPid(site.velmo);
    KillProcess(secondMirai);
    KillProcess(firstVelmo);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(*run).size() >= seen + 6; }, Period + 2 * Launch + 5000));
    const uint32_t thirdMirai = StartedProgram(site.mirai, 3), secondVelmo = StartedProgram(site.velmo, 2);
    EXPECT_EQ(From(*run, seen), (std::vector<LogEntry>{RestartNotice(L"Mirai"), Outcome(L"Mirai", true),
                                                       IdLine(L"Mirai", thirdMirai), RestartNotice(L"Velmo"),
                                                       Outcome(L"Velmo", true), IdLine(L"Velmo", secondVelmo)}));
    const auto miraiNotices = LinesWith(*run, RestartNotice(L"Mirai").Text);
    const auto velmoNotices = LinesWith(*run, RestartNotice(L"Velmo").Text);
    ASSERT_EQ(velmoNotices.size(), 1u);
    EXPECT_LE(LogLineSeconds(velmoNotices[0]) - LogLineSeconds(miraiNotices.back()), 3) << "no head-start wait";
    EXPECT_TRUE(WaitUntil([&] { return Matches(*run, {false, true, false, true, true, false}); }, 3000));

    // The exit while a tick is relaunching Mirai: the relaunch ends, nothing more is launched, the
    // exit stops both services and the manager ends, leaving no process behind.
    const size_t notices = miraiNotices.size();
    KillProcess(thirdMirai);
    ASSERT_TRUE(WaitUntil([&] { return run->CountLog(RestartNotice(L"Mirai").Text) > (int)notices; }, Period + 2000,
                        10));
    const ULONGLONG exitChosen = GetTickCount64();
    run->ChooseExitFromTray();
    ASSERT_TRUE(run->WaitForExit(2 * Grace + Launch + 15000));
    const ULONGLONG exitTook = GetTickCount64() - exitChosen;
    EXPECT_GE(exitTook, (ULONGLONG)Grace) << "the exit's stop gives Velmo its full grace at least";
    // Two graces and a launch, with room for a loaded machine; an exit that hung on the tick
    // would take its 20 s bound on the work under way, and the stop after it.
    EXPECT_LE(exitTook, (ULONGLONG)(2 * Grace + Launch + 8000));
    EXPECT_TRUE(site.folder.Processes().empty()) << "no service outlives the manager";
    EXPECT_LE(svctest::CountEvents(EventsOf(site.mirai), L"start"), 4u) << "the first, two restarts, the one under way";
}

TEST(WatchdogRun, ARunFileThatNeverComesBackReachesTheLimitAndStopsEverything) {
    Installation site(L"wd-limit");
    std::unique_ptr<ManagerRun> run;
    ASSERT_TRUE(site.StartAllWith(run, LimitTimings));
    const size_t seen = ServiceEntries(*run).size();
    const uint32_t velmo = LatestStartPid(site.velmo);

    // The run file goes away while Mirai still runs (a running program may be renamed), then
    // Mirai ends: every restart from now on fails at once.
    ASSERT_TRUE(MoveFileW(site.mirai.c_str(), (site.mirai + L".gone").c_str()));
    KillProcess(LatestStartPid(site.mirai));
    ASSERT_TRUE(WaitUntil([&] { return run->CountLog(StopLines.back().Text) >= 1; }, 12 * Period + Grace + 8000, 100));

    std::vector<LogEntry> expected;
    for (int attempt = 0; attempt <= RestartLimit; ++attempt)
        expected = Concat(expected, {RestartNotice(L"Mirai"), Outcome(L"Mirai", false), IdLine(L"Mirai", 0),
                                     ReasonLine(ERROR_FILE_NOT_FOUND, site.mirai)});
    expected = Concat(Concat(expected, {LimitNotice(L"Mirai")}), StopLines);
    EXPECT_EQ(From(*run, seen), expected) << "11 attempts, the limit at level 4, the stop; Velmo is never restarted";

    // One attempt per tick, the limit on the tick after the eleventh.
    const auto notices = LinesWith(*run, RestartNotice(L"Mirai").Text);
    const auto limit = LinesWith(*run, LimitNotice(L"Mirai").Text);
    ASSERT_EQ(notices.size(), 11u);
    ASSERT_EQ(limit.size(), 1u);
    const int span = LogLineSeconds(notices.back()) - LogLineSeconds(notices.front());
    EXPECT_GE(span, 10 * Period / 1000 - 2);
    EXPECT_LE(span, 10 * Period / 1000 + 3);
    const int last = LogLineSeconds(limit[0]) - LogLineSeconds(notices.back());
    EXPECT_GE(last, 1);
    EXPECT_LE(last, 5);

    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(velmo); }, 3000)) << "the stop ended Velmo";
    EXPECT_TRUE(HasEvent(EventsOf(site.velmo), L"exit 0"));
    EXPECT_TRUE(WaitUntil([&] { return Matches(*run, {true, false, false, false, false, true}); }, 3000))
        << "nothing runs: start and settings";
    EXPECT_EQ(site.folder.Processes(), std::vector<uint32_t>{run->Pid()});
    run->ChooseExitFromTray();
    EXPECT_TRUE(run->WaitForExit(10000));
}

TEST(WatchdogRun, AfterTheStopButtonNothingIsRestarted) {
    Installation site(L"wd-stop");
    std::unique_ptr<ManagerRun> run;
    ASSERT_TRUE(site.StartAllWith(run, OrderTimings));
    run->Click(IdButtonStop);
    // Velmo goes first and Mirai runs on for another grace period: ticks (one a second) would see
    // Velmo dead. The stop's last line closes that span.
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(*run).size() >= 11; }, 2 * Grace + 5000));
    EXPECT_EQ(From(*run, 7), StopLines) << "nothing restarted during the stop";
    EXPECT_EQ(site.folder.Processes(), std::vector<uint32_t>{run->Pid()});
    // The manager's end closes the rest of its life: its history and the services' events are
    // complete then.
    run->ChooseExitFromTray();
    ASSERT_TRUE(run->WaitForExit(10000));
    const std::string history = History(site.folder);
    EXPECT_EQ(CountInHistory(history, StartDone), 1) << history;
    EXPECT_EQ(CountInHistory(history, RestartNotice(L"Mirai").Text), 0) << "nothing restarted after the stop";
    EXPECT_EQ(CountInHistory(history, RestartNotice(L"Velmo").Text), 0) << "nothing restarted after the stop";
    EXPECT_EQ(svctest::CountEvents(EventsOf(site.mirai), L"start"), 1u);
    EXPECT_EQ(svctest::CountEvents(EventsOf(site.velmo), L"start"), 1u);
}

TEST(WatchdogRun, AnExitWhileTheStartupWorkerLoadsEndsAtOnce) {
    // Again and again, as soon as the window exists; the exit meets the start-up worker at a
    // different point each time.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        TestFolder folder(L"wd-early");
        const std::wstring mirai = Place(folder, L"svc_console.exe", L"mirai\\Mirai.exe");
        const std::wstring velmo = Place(folder, L"svc_console.exe", L"velmo\\Velmo.exe");
        ManagerRun run(folder, Ini(mirai, velmo, false));
        ASSERT_TRUE(run.Started());
        // Timed from the exit's beginning: a menu the machine lost and opened again is the
        // harness's time, not the exit's.
        ASSERT_TRUE(run.ChooseExitFromTray());
        const ULONGLONG began = GetTickCount64();
        // The day file says how far the exit came, should it not end.
        ASSERT_TRUE(run.WaitForExit(15000)) << History(folder);
        // No service ran, so no grace is waited.
        EXPECT_LE(GetTickCount64() - began, 8000u) << History(folder);
        EXPECT_TRUE(folder.Processes().empty());
        EXPECT_TRUE(EventsOf(mirai).empty());
        EXPECT_TRUE(EventsOf(velmo).empty());
    }
}
