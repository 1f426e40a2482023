// The exit path chosen at the awkward moments, again and again, with the real main window and
// short waits: whatever runs, the exit ends within a stop's time and leaves no service behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/ExitPath.h"
#include "app/MainWindow.h"
#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "services/Watchdog.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"
#include "timing/PeriodicTimer.h"
#include "timing/PeriodicTimerTestHooks.h"

using namespace svctest;

namespace {

// Launch, head start, keys, grace, watchdog period.
constexpr ServiceTimings Short =
    TestTimings().LaunchSettle(300).MiraiHeadStart(800).StopGrace(500).WatchdogPeriod(300);
constexpr int Rounds = 5;

enum class Moment { StartupWorker, MiraiLaunch, HeadStartWait, WatchdogRestart, StopSequence };

const char* NameOf(Moment m) {
    switch (m) {
        case Moment::StartupWorker: return "StartupWorker";
        case Moment::MiraiLaunch: return "MiraiLaunch";
        case Moment::HeadStartWait: return "HeadStartWait";
        case Moment::WatchdogRestart: return "WatchdogRestart";
        case Moment::StopSequence: return "StopSequence";
    }
    return "?";
}
void PrintTo(Moment m, std::ostream* os) { *os << NameOf(m); }

void DropQuitMessage() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

class ExitRace : public testing::TestWithParam<Moment> {
protected:
    void TearDown() override {
        if (IsWindow(MainWindowHandle())) ExitProgram();
        DropQuitMessage();
        SetRunDirectoryForTests(L"");
        ResetConfigState();
        ResetRunState();
        SetServiceTimings({});
    }

    // One manager life in a folder of its own: auto-start of Mirai (answers the stop keys) and
    // Velmo (ignores them, so it takes the whole grace and a kill), then the exit at the moment.
    void RunOnce(int round) {
        SCOPED_TRACE(round);
        ResetConfigState();
        ResetRunState();
        SetServiceTimings(Short);
        FixtureFolder folder;
        const std::wstring mirai = folder.Add(L"svc_console.exe", L"Mirai.exe");
        const std::wstring velmo = folder.Add(L"svc_ignore.exe", L"Velmo.exe");
        ASSERT_TRUE(WriteFileText(folder / L"VelmoBotRun.ini", L"[VelmoBotRun]\r\nMiraiPath=" + mirai +
                                                                   L"\r\nVelmoPath=" + velmo +
                                                                   L"\r\nCloudUrl=\r\nAutoVelmo=1\r\n"));
        SetRunDirectoryForTests(folder.Path());
        CapturedLog log;
        ASSERT_TRUE(CreateMainWindow());
        log.Attach();
        auto has = [&](const LogEntry& e) { return CountEntries(log.Entries(), e) > 0; };
        // Each round a little later, so the exit meets the work at different points.
        const int jitter = round * 37;

        switch (GetParam()) {
            case Moment::StartupWorker:
                WaitUntil([] { return false; }, jitter / 4);
                break;
            case Moment::MiraiLaunch:
                ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"Mirai").empty(); }, 10000));
                break;
            case Moment::HeadStartWait:
                ASSERT_TRUE(WaitUntil([&] { return has({3, WaitNotice}); }, 10000));
                WaitUntil([] { return false; }, jitter * 3);
                break;
            case Moment::WatchdogRestart:
                ASSERT_TRUE(WaitUntil([&] { return has({1, StartDone}); }, 10000));
                KillAndWait(Slot(MiraiService).ProcessId);
                ASSERT_TRUE(WaitUntil([&] { return has(RestartNotice(L"Mirai")); }, 5000));
                WaitUntil([] { return false; }, jitter * 2);
                break;
            case Moment::StopSequence:
                ASSERT_TRUE(WaitUntil([&] { return has({1, StartDone}); }, 10000));
                RequestStop();
                ASSERT_TRUE(WaitUntil([&] { return has(StopLines.front()); }, 5000));
                WaitUntil([] { return false; }, jitter * 3);
                break;
        }

        const ULONGLONG began = GetTickCount64();
        ExitProgram();
        const ULONGLONG took = GetTickCount64() - began;
        DropQuitMessage();
        EXPECT_TRUE(WaitForServiceWork(0)) << "no work left running when the exit returned";
        // Two grace periods (a stop under way, or the exit's own), a launch, and slack for a loaded
        // machine; still well short of the exit's own 20 s bound on the work it waits for, which
        // is what an exit that hung on a worker would take. Under Wine, hiding the window and
        // removing the tray icon a moment after their creation each took 2 s (seen, before any of
        // the exit's own work): the start-up moment gets that too.
        const ULONGLONG windowSettling = GetParam() == Moment::StartupWorker ? 4000 : 0;
        EXPECT_LE(took, (ULONGLONG)(2 * Short.StopGraceMs + Short.LaunchSettleMs + 8000) + windowSettling);
        EXPECT_FALSE(IsWindow(MainWindowHandle()));

        const auto entries = log.Entries();
        ASSERT_GE(entries.size(), StopLines.size());
        EXPECT_EQ(std::vector<LogEntry>(entries.end() - (long)StopLines.size(), entries.end()), StopLines)
            << "the exit's stop is the last thing logged";
        // Nothing is launched behind the exit's stop, nor afterwards.
        const size_t launches = CountEvents(folder.Events(L"Mirai"), L"start") +
                                CountEvents(folder.Events(L"Velmo"), L"start");
        EXPECT_TRUE(folder.ProcessesOfFolder().empty()) << "a service outlived the exit";
        for (const wchar_t* stem : {L"Mirai", L"Velmo"})
            for (const auto& e : folder.Events(stem)) EXPECT_FALSE(IsProcessAlive(e.Pid)) << e.Pid;
        // Anything still able to launch is service work or a tick: once neither runs, it is over.
        ASSERT_TRUE(WaitForServiceWork(20000));
        ASSERT_TRUE(WaitForWatchdogTick());
        EXPECT_EQ(TimerPeriod(WatchdogTimer()), 0) << "the watchdog's timer queues no more ticks";
        EXPECT_EQ(CountEvents(folder.Events(L"Mirai"), L"start") + CountEvents(folder.Events(L"Velmo"), L"start"),
                  launches);
        EXPECT_TRUE(folder.ProcessesOfFolder().empty()) << "nothing was launched after the exit";
        EXPECT_EQ(log.Entries().size(), entries.size());

        SetRunDirectoryForTests(L"");
    }
};

}  // namespace

TEST_P(ExitRace, TheExitEndsInTimeAndLeavesNoService) {
    for (int round = 0; round < Rounds; ++round) {
        RunOnce(round);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(At, ExitRace,
                         testing::Values(Moment::StartupWorker, Moment::MiraiLaunch, Moment::HeadStartWait,
                                         Moment::WatchdogRestart, Moment::StopSequence),
                         [](const testing::TestParamInfo<Moment>& info) { return std::string(NameOf(info.param)); });
