#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <thread>

#include "config/AppConfig.h"
#include "services/ConsoleControl.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "services/Stop.h"
#include "services/Watchdog.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"
#include "timing/PeriodicTimer.h"
#include "timing/PeriodicTimerTestHooks.h"

using namespace svctest;

namespace {

class Watchdog : public testing::Test {
protected:
    void SetUp() override {
        ResetRunState();
        SetServiceTimings(TestTimings().MiraiHeadStart(1000).StopGrace(1000));
        OpenSequences();
        Configure(L"svc_console.exe", L"svc_console.exe");
    }
    void TearDown() override {
        ServicesRunning = 0;
        WatchdogTimer().Stop();
        WaitForWatchdogTick();
        // Whatever the test left running (a stop worker, a start) ends before the state is reset.
        WaitForServiceWork(20000);
        folder_.EndProcesses();
        ResetRunState();
        SetServiceTimings({});
    }

    // A watchdog period for tests that tick by hand: the timer refuses a negative period, so a
    // start sequence starts no timer, and no tick of the timer's can meet the test's own.
    static constexpr int32_t NoTimer = -1;

    // Mirai and Velmo as fixtures copied into the folder.
    void Configure(const std::wstring& mirai, const std::wstring& velmo) {
        AppConfig config;
        config.MiraiPath = folder_.Add(mirai, L"Mirai.exe");
        config.VelmoPath = folder_.Add(velmo, L"Velmo.exe");
        SetCurrentConfig(config);
    }

    // Velmo running, started by the test rather than by a sequence.
    void VelmoAlreadyRunning() {
        velmo_ = StartProcess(folder_ / L"Velmo.exe");
        ASSERT_NE(velmo_.Pid, 0u);
        RecordService(Slot(VelmoService), velmo_.Pid);
    }

    // The service's run file moved away, or back.
    void NoRunFileFor(int index) {
        const std::wstring path = ServiceRunFile(index);
        ASSERT_TRUE(MoveFileW(path.c_str(), (path + L".gone").c_str()));
    }
    void RunFileBackFor(int index) {
        const std::wstring path = ServiceRunFile(index);
        ASSERT_TRUE(MoveFileW((path + L".gone").c_str(), path.c_str()));
    }

    size_t Count(const LogEntry& entry) const { return CountEntries(log_.Entries(), entry); }
    // The lines so far, for a failure that needs them (a start that left nothing running).
    std::string LogSoFar() const { return ::testing::PrintToString(log_.Entries()); }
    bool StopFinished(size_t times = 1) const { return Count(StopLines.back()) >= times; }

    FixtureFolder folder_;
    CapturedLog log_;
    StartedProcess velmo_;
};

// A tick run on a thread of its own, as the timer's pool runs it.
class BackgroundTick {
public:
    BackgroundTick()
        : thread_([this] {
              WatchdogTick();
              done_ = true;
          }) {}
    ~BackgroundTick() { Finish(); }
    BackgroundTick(const BackgroundTick&) = delete;
    BackgroundTick& operator=(const BackgroundTick&) = delete;

    // Waits, dispatching this (UI) thread's messages: the tick hands its lines to this thread.
    bool Finish(int timeoutMs = 15000) {
        const bool done = WaitUntil([&] { return done_.load(); }, timeoutMs);
        if (thread_.joinable()) done ? thread_.join() : thread_.detach();
        return done;
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace

TEST_F(Watchdog, ADeadServiceIsRestartedWhileTheServicesAreMeantToRun) {
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    const size_t before = log_.Entries().size();
    const uint32_t old = Slot(MiraiService).ProcessId;
    Slot(MiraiService).RestartCount = 4;
    KillAndWait(old);
    // The next tick notices, within a period; how soon is the end-to-end tests' business.
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= before + 3; }, 3000 + 900 + 15000));
    auto entries = log_.Entries();
    const uint32_t renewed = Slot(MiraiService).ProcessId;
    EXPECT_NE(renewed, old);
    EXPECT_TRUE(IsProcessAlive(renewed));
    std::vector<LogEntry> expected = {RestartNotice(L"Mirai"), Outcome(L"Mirai", true), IdLine(L"Mirai", renewed)};
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + before, entries.end()), expected);
    // The count is settled before the tick that wrote the launch's lines ends.
    ASSERT_TRUE(WaitForWatchdogTick());
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0) << "a restart that lives resets the count";
}

TEST_F(Watchdog, ATickDoesNothingWhileTheServicesAreNotMeantToRun) {
    WatchdogTick();
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
}

TEST_F(Watchdog, TheLimitStopsEverything) {
    ServicesRunning = 1;
    Slot(MiraiService).RestartCount = RestartLimit + 1;
    Slot(VelmoService).RestartCount = 3;
    WatchdogTick();
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= 5; }, 5000));
    auto entries = log_.Entries();
    EXPECT_EQ(entries[0], LimitNotice(L"Mirai"));
    EXPECT_EQ(entries[1], (LogEntry{1, L"～★　后台服务停止开始　★～"}));
    EXPECT_EQ(ServicesRunning.load(), 0);
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0);
    EXPECT_EQ(Slot(VelmoService).RestartCount.load(), 3) << "Velmo is not looked at in that tick";
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
}

TEST_F(Watchdog, AnIdThatNamesAStrangerIsDeadAndTheStrangerIsLeftAlone) {
    // A program that was given the service's id: the same id, a later creation time.
    StartedProcess stranger = StartProcess(folder_.Add(L"svc_console.exe", L"stranger.exe"));
    ASSERT_NE(stranger.Pid, 0u);
    auto claimedByStranger = [&](ServiceSlot& slot) {
        RecordService(slot, stranger.Pid);
        slot.CreationTime = slot.CreationTime - 1;
    };
    {
        ServiceSlot slot;
        claimedByStranger(slot);
        EXPECT_FALSE(IsServiceAlive(slot));
        StopOneService(slot);
        EXPECT_EQ(slot.ProcessId.load(), 0u);
    }
    VelmoAlreadyRunning();
    claimedByStranger(Slot(MiraiService));
    ServicesRunning = 1;
    WatchdogTick();
    auto entries = log_.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0], RestartNotice(L"Mirai"));
    EXPECT_NE(Slot(MiraiService).ProcessId.load(), stranger.Pid);
    EXPECT_TRUE(IsServiceAlive(Slot(MiraiService)));

    // Had the stop typed its Ctrl+C, Y and Enter, the stranger would have ended before these.
    ASSERT_EQ(SendCtrlCToConsole(stranger.Pid), CtrlCResult::Raised);
    ASSERT_TRUE(WaitUntil([&] { return HasEvent(folder_.Events(L"stranger"), L"ctrl-c"); }, 5000));
    ASSERT_TRUE(WriteKeysToConsole(stranger.Pid, {{'N', L'n'}, {VK_RETURN, L'\r'}}));
    ASSERT_TRUE(WaitUntil([&] { return HasEvent(folder_.Events(L"stranger"), L"answer n"); }, 5000));
    EXPECT_EQ(CountEvents(folder_.Events(L"stranger"), L"ctrl-c"), 1u);
    // Ended here with 9: a termination by the stop (code 0) would have come first.
    TerminateProcess(stranger.Handle.get(), 9);
    ASSERT_TRUE(WaitForProcessEnd(stranger.Handle.get(), 5000));
    EXPECT_EQ(ExitCodeOf(stranger.Handle.get()), 9u);
}

TEST_F(Watchdog, AFailedRestartCountsUp) {
    AppConfig config = CurrentConfig();
    config.VelmoPath = folder_ / L"missing.exe";
    SetCurrentConfig(config);
    ServicesRunning = 1;
    RecordService(Slot(MiraiService), GetCurrentProcessId());  // alive
    Slot(VelmoService).RestartCount = RestartLimit;         // exactly the limit still restarts
    WatchdogTick();
    auto entries = log_.Entries();
    std::vector<LogEntry> expected = {RestartNotice(L"Velmo"), Outcome(L"Velmo", false), IdLine(L"Velmo", 0),
                                      ReasonLine(ERROR_FILE_NOT_FOUND, folder_ / L"missing.exe")};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(Slot(VelmoService).RestartCount.load(), RestartLimit + 1);
    Slot(MiraiService).ProcessId = 0;
}

namespace {

struct CountingCase {
    const char* Name;
    int32_t CountBefore;   // Mirai's RestartCount when its process has gone
    bool RestartLives;     // whether the relaunched Mirai stays alive
    int Attempts;          // restarts until the limit, or in all
    bool ReachesLimit;
};

void PrintTo(const CountingCase& c, std::ostream* os) { *os << c.Name; }

class RestartCounting : public Watchdog, public testing::WithParamInterface<CountingCase> {};

}  // namespace

TEST_P(RestartCounting, CountsAndLimitAsStated) {
    const CountingCase& c = GetParam();
    SetServiceTimings(BriskTimings);
    Configure(L"svc_console.exe", L"svc_console.exe");
    VelmoAlreadyRunning();
    // A run file that is gone fails every launch at once (a process that ends by itself might
    // still be starting when a busy machine looks after the launch wait).
    if (!c.RestartLives) NoRunFileFor(MiraiService);
    Slot(VelmoService).RestartCount = 3;
    Slot(MiraiService).RestartCount = c.CountBefore;
    ServicesRunning = 1;

    int ticks = 0;
    for (int restarts = 0; ticks < RestartLimit + 5 && ServicesRunning; ++ticks) {
        WatchdogTick();
        const int now = (int)Count(RestartNotice(L"Mirai"));
        if (now == restarts) continue;
        ASSERT_EQ(now, restarts + 1) << "one restart per tick";
        restarts = now;
        const int32_t expected = c.RestartLives ? 0 : c.CountBefore + restarts;
        EXPECT_EQ(Slot(MiraiService).RestartCount.load(), expected) << "after restart " << restarts;
    }
    EXPECT_EQ((int)Count(RestartNotice(L"Mirai")), c.Attempts);
    EXPECT_EQ((int)Count(IdLine(L"Mirai", 0)), c.RestartLives ? 0 : c.Attempts);
    EXPECT_EQ((int)Count(ReasonLine(ERROR_FILE_NOT_FOUND, ServiceRunFile(MiraiService))), c.RestartLives ? 0 : c.Attempts);
    // A relaunched fixture writes its start when a busy machine lets it run.
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    EXPECT_EQ((int)CountEvents(folder_.Events(L"Mirai"), L"start"), c.RestartLives ? c.Attempts : 0);
    EXPECT_EQ(Count(RestartNotice(L"Velmo")), 0u);
    EXPECT_EQ(Slot(VelmoService).RestartCount.load(), 3) << "the other's count is untouched";
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0);
    if (c.ReachesLimit) {
        EXPECT_EQ(ticks, c.Attempts + 1) << "the limit comes on the tick after the last attempt";
        ASSERT_TRUE(WaitUntil([&] { return StopFinished(); }, 10000));
        const auto entries = log_.Entries();
        std::vector<LogEntry> tail = Concat({LimitNotice(L"Mirai")}, StopLines);
        ASSERT_GE(entries.size(), tail.size());
        EXPECT_EQ(std::vector<LogEntry>(entries.end() - (long)tail.size(), entries.end()), tail);
        EXPECT_EQ(Count(LimitNotice(L"Mirai")), 1u);
        EXPECT_EQ(ServicesRunning.load(), 0);
        EXPECT_TRUE(WaitForProcessEnd(velmo_.Handle.get(), 3000)) << "the stop ends Velmo as well";
    } else {
        EXPECT_EQ(Count(LimitNotice(L"Mirai")), 0u);
        EXPECT_EQ(ServicesRunning.load(), 1);
        EXPECT_TRUE(IsProcessAlive(Slot(MiraiService).ProcessId));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RestartCounting,
    testing::Values(CountingCase{"NeverBackFromZero", 0, false, RestartLimit + 1, true},
                    CountingCase{"NeverBackFromFive", 5, false, RestartLimit + 1 - 5, true},
                    CountingCase{"ExactlyTheLimitStillRestarts", RestartLimit, false, 1, true},
                    CountingCase{"AboveTheLimitRestartsNoMore", RestartLimit + 1, false, 0, true},
                    CountingCase{"ARestartThatLivesResets", 7, true, 1, false}),
    [](const testing::TestParamInfo<CountingCase>& info) { return std::string(info.param.Name); });

TEST_F(Watchdog, ACountCarriesOverToTheNextStartAndStopCycle) {
    SetServiceTimings(TestTimings(BriskTimings).WatchdogPeriod(NoTimer));
    auto startCycle = [&] {
        StartServices();
        ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
        ASSERT_EQ(TimerPeriod(WatchdogTimer()), 0) << "ticked by hand only";
        // Mirai gone, and from now on it cannot be launched.
        KillAndWait(Slot(MiraiService).ProcessId);
        NoRunFileFor(MiraiService);
    };
    startCycle();
    for (int i = 0; i < 5; ++i) WatchdogTick();
    ASSERT_EQ(Count(RestartNotice(L"Mirai")), 5u);
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 5);

    RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return StopFinished(1); }, 10000));
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 5) << "a stop does not reset it";
    RunFileBackFor(MiraiService);
    startCycle();
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 5) << "nor does a start";

    int ticks = 0;
    while (ServicesRunning && ticks < 20) {
        WatchdogTick();
        ++ticks;
    }
    EXPECT_EQ(Count(RestartNotice(L"Mirai")), 5u + 6u) << "six more attempts";
    EXPECT_EQ(ticks, 7);
    EXPECT_EQ(Count(LimitNotice(L"Mirai")), 1u);
    ASSERT_TRUE(WaitUntil([&] { return StopFinished(2); }, 10000));
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0);
}

TEST_F(Watchdog, TicksNeverOverlapEvenWhenTheTimerOutrunsARestart) {
    // Every restart fails and lasts 600 ms, the timer fires every 50 ms.
    constexpr int RestartMs = 600;
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(RestartMs).WatchdogPeriod(50));
    VelmoAlreadyRunning();
    NoRunFileFor(MiraiService);
    ServicesRunning = 1;
    const ULONGLONG timerStarted = GetTickCount64();
    WatchdogTimer().Start(WatchdogTimerCallback, 50);
    // Meanwhile a tick of our own finds the previous one running and returns at once.
    ASSERT_TRUE(WaitUntil([&] { return Count(RestartNotice(L"Mirai")) >= 1; }, 5000));
    const size_t noticesBefore = Count(RestartNotice(L"Mirai"));
    const ULONGLONG began = GetTickCount64();
    WatchdogTick();
    EXPECT_LT(GetTickCount64() - began, (ULONGLONG)RestartMs) << "a tick while another runs waits for nothing";
    EXPECT_LE(Count(RestartNotice(L"Mirai")), noticesBefore + 1);
    // A few restarts in a row: at one tick per 50 ms, overlapping ticks would show by now.
    ASSERT_TRUE(WaitUntil([&] { return Count(RestartNotice(L"Mirai")) >= 4; }, 20000));
    ServicesRunning = 0;
    WatchdogTimer().Stop();
    ASSERT_TRUE(WaitForWatchdogTick());
    const ULONGLONG ran = GetTickCount64() - timerStarted;

    // Each restart's lines follow its notice before the next notice comes.
    const auto entries = log_.Entries();
    ASSERT_GE(entries.size(), 4u);
    ASSERT_EQ(entries.size() % 4, 0u);
    for (size_t i = 0; i < entries.size(); i += 4) {
        EXPECT_EQ(entries[i], RestartNotice(L"Mirai")) << i;
        EXPECT_EQ(entries[i + 1], Outcome(L"Mirai", false)) << i;
        EXPECT_EQ(entries[i + 2], IdLine(L"Mirai", 0)) << i;
        EXPECT_EQ(entries[i + 3], ReasonLine(ERROR_FILE_NOT_FOUND, ServiceRunFile(MiraiService))) << i;
    }
    EXPECT_LE(entries.size() / 4, ran / RestartMs + 1) << "one restart per 600 ms at most, not one per 50 ms, in " << ran
                                                      << " ms";
}

TEST_F(Watchdog, ATickWhileAStartSequenceRunsDoesNothing) {
    SetServiceTimings(TestTimings(BriskTimings).MiraiHeadStart(2000));
    RequestStart();
    ASSERT_TRUE(WaitUntil([&] { return Count({3, WaitNotice}) == 1; }, 10000));
    // Velmo is not up yet; a tick that came now must leave it to the sequence.
    ServicesRunning = 1;
    WatchdogTick();
    EXPECT_EQ(Count(RestartNotice(L"Velmo")), 0u);
    EXPECT_TRUE(folder_.Events(L"Velmo").empty());
    ASSERT_TRUE(WaitUntil([&] { return Count({1, StartDone}) == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    EXPECT_EQ(CountEvents(folder_.Events(L"Velmo"), L"start"), 1u) << "Velmo launched once, by the sequence";
    EXPECT_EQ(CountEvents(folder_.Events(L"Mirai"), L"start"), 1u);
}

TEST_F(Watchdog, AStopWaitsForARestartUnderWayAndNothingIsRestartedAfterIt) {
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(1200).WatchdogPeriod(NoTimer));
    // Every launch looks once its fixture runs, so each one the test ends has written its start.
    LaunchLooksWhen running([&] { return folder_.ProcessesStarted(); });
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    ASSERT_EQ(TimerPeriod(WatchdogTimer()), 0) << "ticked by hand only";
    const size_t started = log_.Entries().size();
    KillAndWait(Slot(MiraiService).ProcessId);
    KillAndWait(Slot(VelmoService).ProcessId);

    BackgroundTick tick;
    ASSERT_TRUE(WaitUntil([&] { return Count(RestartNotice(L"Mirai")) == 1; }, 5000));
    RequestStop();  // while Mirai's relaunch waits
    ASSERT_TRUE(WaitUntil([&] { return StopFinished(); }, 15000));
    ASSERT_TRUE(tick.Finish());
    WatchdogTick();
    // The tick above ran here; whatever else was under way has ended too.
    ASSERT_TRUE(WaitForServiceWork(20000));

    const auto entries = log_.Entries();
    const auto miraiEvents = folder_.Events(L"Mirai");
    ASSERT_EQ(CountEvents(miraiEvents, L"start"), 2u);
    uint32_t relaunched = 0;
    for (const auto& e : miraiEvents)
        if (e.Text.rfind(L"start", 0) == 0) relaunched = e.Pid;
    ASSERT_NE(relaunched, 0u);
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + (long)started, entries.end()),
              Concat({RestartNotice(L"Mirai"), Outcome(L"Mirai", true), IdLine(L"Mirai", relaunched)}, StopLines))
        << "the stop came after the restart's lines, and Velmo was not restarted";
    EXPECT_FALSE(IsProcessAlive(relaunched)) << "the stop ended the relaunched Mirai";
    EXPECT_EQ(CountEvents(folder_.Events(L"Velmo"), L"start"), 1u);
    EXPECT_TRUE(folder_.ProcessesOfFolder().empty());
}

TEST_F(Watchdog, NothingStartsOrRestartsOnceTheExitBegan) {
    BeginExit();
    RequestStart();
    ServicesRunning = 1;
    WatchdogTick();
    RequestStop();
    EXPECT_EQ(ServicesRunning.load(), 1) << "a stop request after the exit began does nothing";
    // A worker the requests had started would count until it ends.
    EXPECT_TRUE(WaitForServiceWork(0)) << "no work was begun";
    // Whatever was begun all the same is over once nothing is under way.
    ASSERT_TRUE(WaitForServiceWork(20000));
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
    EXPECT_TRUE(folder_.Events(L"Velmo").empty());
    EXPECT_TRUE(folder_.ProcessesOfFolder().empty()) << "nothing was launched";
}

namespace {

enum class ExitAt { MiraiLaunch, HeadStartWait };

void PrintTo(ExitAt at, std::ostream* os) { *os << (at == ExitAt::MiraiLaunch ? "MiraiLaunch" : "HeadStartWait"); }

class ExitDuringStart : public Watchdog, public testing::WithParamInterface<ExitAt> {};

}  // namespace

TEST_P(ExitDuringStart, EndsTheWaitLaunchesNothingMoreAndLeavesTheStopToTheExit) {
    // The wait the exit meets far longer than the time the test allows after the exit began.
    constexpr int32_t LongWaitMs = 30000, AllowedMs = 10000;
    if (GetParam() == ExitAt::MiraiLaunch)
        SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(LongWaitMs).MiraiHeadStart(LongWaitMs));
    else
        SetServiceTimings(TestTimings(BriskTimings).MiraiHeadStart(LongWaitMs));
    RequestStart();
    if (GetParam() == ExitAt::MiraiLaunch)
        ASSERT_TRUE(WaitUntil([&] { return !folder_.Events(L"Mirai").empty(); }, 10000));
    else
        ASSERT_TRUE(WaitUntil([&] { return Count({3, WaitNotice}) == 1; }, 10000));
    const ULONGLONG began = GetTickCount64();
    BeginExit();
    ServicesRunning = 0;
    WatchdogTimer().Stop();
    ASSERT_TRUE(WaitForServiceWork(AllowedMs));
    EXPECT_LT(GetTickCount64() - began, (ULONGLONG)AllowedMs) << "the start's wait ended with the exit";
    EXPECT_TRUE(folder_.Events(L"Velmo").empty()) << "Velmo is not launched";
    EXPECT_EQ(Count(StopLines.front()), 0u) << "no stop of the sequence's own";
    EXPECT_EQ(Count({1, StartDone}), 0u);
    EXPECT_EQ(ServicesRunning.load(), 0);
    // The exit path's stop then ends Mirai.
    const uint32_t mirai = Slot(MiraiService).ProcessId;
    EXPECT_TRUE(IsProcessAlive(mirai));
    StopServices();
    EXPECT_FALSE(IsProcessAlive(mirai));
    EXPECT_TRUE(folder_.ProcessesOfFolder().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, ExitDuringStart, testing::Values(ExitAt::MiraiLaunch, ExitAt::HeadStartWait),
                         [](const testing::TestParamInfo<ExitAt>& info) { return testing::PrintToString(info.param); });

namespace {

// Now as the system clock has it (100 ns units), comparable with a process's creation time.
uint64_t SystemNow() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A period so long that no tick but the first, which comes with the start, falls in a test.
constexpr int32_t MinutePeriod = 60000;

}  // namespace

namespace {

struct EndCase {
    const char* name;
    int32_t realRunMs;  // how long a run must last to count as a real one
    int32_t lifeMs;     // how long Mirai runs, at least, before it is killed
    bool atOnce;        // its end brings the restart, rather than the next tick
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ServiceEnd : public Watchdog, public testing::WithParamInterface<EndCase> {};

}  // namespace

TEST_P(ServiceEnd, BringsARestartAtOnceOnlyAfterARealRun) {
    const EndCase c = GetParam();
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(900).WatchdogPeriod(MinutePeriod).RealRun(c.realRunMs));
    // The counters only rise, over every case the process runs.
    const uint64_t looksBefore = WatchdogLooksDone();
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    // The tick that comes with the start has looked (and found both alive).
    ASSERT_TRUE(WaitUntil([&] { return WatchdogLooksDone() > looksBefore; }, 10000));
    ASSERT_TRUE(WaitForWatchdogTick());
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    const uint64_t launched = Slot(MiraiService).LaunchedAt;
    ASSERT_TRUE(WaitUntil([&] { return GetTickCount64() - launched >= uint64_t(c.lifeMs); }, c.lifeMs + 5000));
    const size_t before = log_.Entries().size();
    const uint64_t leftBefore = WatchdogEndsLeftToTicks();
    const uint64_t takenBefore = WatchdogEndsTakenIn();
    const uint32_t old = Slot(MiraiService).ProcessId;
    const uint64_t killedAt = SystemNow();
    KillAndWait(old);
    if (c.atOnce) {
        // The next tick is a minute away: a service back before that was brought back by its end.
        ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= before + 3; }, MinutePeriod / 2));
    } else {
        ASSERT_TRUE(WaitUntil([&] { return WatchdogEndsLeftToTicks() > leftBefore; }, 10000));
        ASSERT_TRUE(WaitForWatchdogTick());
        EXPECT_EQ(log_.Entries().size(), before) << "its end brought nothing";
        EXPECT_EQ(WatchdogEndsTakenIn(), takenBefore);
        // The tick brings it back.
        WatchdogTick();
    }
    const uint32_t renewed = Slot(MiraiService).ProcessId;
    const auto entries = log_.Entries();
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + (long)before, entries.end()),
              (std::vector<LogEntry>{RestartNotice(L"Mirai"), Outcome(L"Mirai", true), IdLine(L"Mirai", renewed)}));
    const std::optional<uint64_t> created = ProcessCreationTime(renewed);
    ASSERT_TRUE(created);
    if (c.atOnce) std::cout << "kill to new process: " << (*created - killedAt) / 10000 << " ms\n";
    ASSERT_TRUE(WaitForWatchdogTick());
    EXPECT_EQ(Slot(MiraiService).RestartCount.load(), 0);
    EXPECT_EQ(Count(RestartNotice(L"Velmo")), 0u);
}

// A real run is the program's own: three seconds. A run file's program that ends right after its
// launch is the case the ticks take.
INSTANTIATE_TEST_SUITE_P(Runs, ServiceEnd,
                         testing::Values(EndCase{"AfterThreeAndAHalfSeconds", 3000, 3500, true},
                                         EndCase{"SoonAfterItsLaunch", 30000, 0, false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(Watchdog, AServiceBackAfterItsEndIsWatchedInItsTurn) {
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(900).WatchdogPeriod(MinutePeriod).RealRun(0));
    const uint64_t looksBefore = WatchdogLooksDone();
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    ASSERT_TRUE(WaitUntil([&] { return WatchdogLooksDone() > looksBefore; }, 10000));
    ASSERT_TRUE(WaitForWatchdogTick());
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    for (int round = 0; round < 2; ++round) {
        const size_t before = log_.Entries().size();
        KillAndWait(Slot(MiraiService).ProcessId);
        ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= before + 3; }, MinutePeriod / 2)) << round;
        EXPECT_EQ(log_.Entries()[before], RestartNotice(L"Mirai"));
        ASSERT_TRUE(WaitForWatchdogTick());
        ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    }
}

TEST_F(Watchdog, TheFirstTickAfterAStartActsOnAServiceThatEndedDuringIt) {
    SetServiceTimings(TestTimings(BriskTimings).MiraiHeadStart(1500).WatchdogPeriod(MinutePeriod));
    RequestStart();
    ASSERT_TRUE(WaitUntil([&] { return Count({3, WaitNotice}) == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    // Mirai ends while Velmo's head start runs; its end comes while the services are not yet
    // meant to run, so it is the watchdog's first tick that must see it.
    const uint64_t ends = WatchdogEndsTakenIn() + WatchdogEndsLeftToTicks();
    KillAndWait(Slot(MiraiService).ProcessId);
    ASSERT_TRUE(WaitUntil([&] { return WatchdogEndsTakenIn() + WatchdogEndsLeftToTicks() > ends; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Count({1, StartDone}) == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Count(RestartNotice(L"Mirai")) == 1; }, MinutePeriod / 2))
        << "not a period later";
    ASSERT_TRUE(WaitForWatchdogTick());
    EXPECT_TRUE(IsServiceAlive(Slot(MiraiService)));
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    EXPECT_EQ(CountEvents(folder_.Events(L"Mirai"), L"start"), 2u);
    EXPECT_EQ(Count(RestartNotice(L"Velmo")), 0u);
}

namespace {

enum class Ending { Stop, Exit };

void PrintTo(Ending e, std::ostream* os) { *os << (e == Ending::Stop ? "AStop" : "TheExit"); }

class KilledWhileStopping : public Watchdog, public testing::WithParamInterface<Ending> {};

}  // namespace

TEST_P(KilledWhileStopping, IsNotRestarted) {
    // Ticks every 300 ms, so a tick would bring it back at once as well; every end counts.
    SetServiceTimings(TestTimings(BriskTimings).StopGrace(2000).WatchdogPeriod(300).RealRun(0));
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    const uint32_t mirai = Slot(MiraiService).ProcessId;
    const uint64_t ends = WatchdogEndsTakenIn();
    if (GetParam() == Ending::Stop) {
        RequestStop();
        // Velmo's grace runs; Mirai, still running and watched, ends from outside meanwhile.
        ASSERT_TRUE(WaitUntil([&] { return Count(StopLines.front()) == 1; }, 10000));
        KillAndWait(mirai);
        ASSERT_TRUE(WaitUntil([&] { return WatchdogEndsTakenIn() > ends; }, 10000)) << "its end was looked at";
        ASSERT_TRUE(WaitUntil([&] { return StopFinished(); }, 15000));
    } else {
        // The exit's first steps, then the end, then the exit's stop.
        BeginExit();
        ServicesRunning = 0;
        StopWatchdog();
        KillAndWait(mirai);
        ASSERT_TRUE(WaitUntil([&] { return WatchdogEndsTakenIn() > ends; }, 10000)) << "its end was looked at";
        ASSERT_TRUE(WaitForServiceWork(20000));
        StopServices();
    }
    ASSERT_TRUE(WaitForWatchdogTick());
    ASSERT_TRUE(WaitForServiceWork(20000));
    EXPECT_EQ(Count(RestartNotice(L"Mirai")), 0u);
    EXPECT_EQ(Count(RestartNotice(L"Velmo")), 0u);
    EXPECT_EQ(CountEvents(folder_.Events(L"Mirai"), L"start"), 1u);
    EXPECT_TRUE(folder_.ProcessesOfFolder().empty());
}

INSTANTIATE_TEST_SUITE_P(During, KilledWhileStopping, testing::Values(Ending::Stop, Ending::Exit),
                         [](const testing::TestParamInfo<Ending>& info) { return testing::PrintToString(info.param); });

TEST_F(Watchdog, ARunFileThatNeverComesBackGetsElevenAttemptsAPeriodApartAndTheLimit) {
    constexpr int32_t Period = 1000;
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(100).WatchdogPeriod(Period).RealRun(0));
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    const size_t seen = log_.Entries().size();
    // The run file goes while Mirai runs; then Mirai ends, and every launch from now on fails.
    NoRunFileFor(MiraiService);
    KillAndWait(Slot(MiraiService).ProcessId);
    std::vector<ULONGLONG> attempts;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (size_t n = Count(RestartNotice(L"Mirai")); attempts.size() < n;) attempts.push_back(GetTickCount64());
            return StopFinished();
        },
        30 * Period, 5));
    std::vector<LogEntry> expected;
    for (int attempt = 0; attempt <= RestartLimit; ++attempt)
        expected = Concat(expected, {RestartNotice(L"Mirai"), Outcome(L"Mirai", false), IdLine(L"Mirai", 0),
                                     ReasonLine(ERROR_FILE_NOT_FOUND, ServiceRunFile(MiraiService))});
    expected = Concat(Concat(expected, {LimitNotice(L"Mirai")}), StopLines);
    const auto entries = log_.Entries();
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + (long)seen, entries.end()), expected);
    ASSERT_EQ(attempts.size(), 11u);
    // The end brought the first attempt; the ticks brought the other ten, a period apart.
    const double mean = double(attempts.back() - attempts[1]) / 9.0;
    EXPECT_GE(mean, 0.8 * Period);
    EXPECT_LE(mean, 3.0 * Period);
}

TEST_F(Watchdog, AServiceThatKeepsEndingAfterItsLaunchIsRestartedAtMostOnceASecond) {
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(50).WatchdogPeriod(2000));
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    // From now on Mirai lives 200 ms after each launch.
    folder_.Behave(L"Mirai", L"exit_after_ms=200\r\n");
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    uint32_t last = Slot(MiraiService).ProcessId;
    KillAndWait(last);
    // The creation times of the Mirai processes, read while the slot's watch keeps each one open.
    std::vector<uint64_t> created;
    const bool looped = WaitUntil(
        [&] {
            const uint32_t now = Slot(MiraiService).ProcessId;
            if (now != 0 && now != last) {
                last = now;
                if (std::optional<uint64_t> at = ProcessCreationTime(now)) created.push_back(*at);
            }
            return created.size() >= 5;
        },
        30000, 5);
    RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return StopFinished(); }, 15000));
    ASSERT_TRUE(looped) << "restarted each time: " << created.size() << " launches seen";
    for (size_t i = 1; i < created.size(); ++i)
        EXPECT_GE(created[i] - created[i - 1], uint64_t(RestartSpacingMs - 50) * 10000) << "launch " << i;
}

TEST_F(Watchdog, AServiceThatKeepsEndingSoonAfterItsLaunchIsRestartedAtMostOnceAPeriod) {
    // Scaled down from the program's 3 s: a period of 1.5 s, and Mirai living 0.6 s after each
    // launch, past the launch's own wait.
    constexpr int32_t Period = 1500;
    constexpr ULONGLONG Window = 10000;
    SetServiceTimings(TestTimings(BriskTimings).LaunchSettle(100).WatchdogPeriod(Period).RealRun(Period));
    StartServices();
    ASSERT_EQ(ServicesRunning.load(), 1) << LogSoFar();
    folder_.Behave(L"Mirai", L"exit_after_ms=600\r\n");
    ASSERT_TRUE(WaitUntil([&] { return folder_.ProcessesStarted(); }, 10000));
    KillAndWait(Slot(MiraiService).ProcessId);
    std::vector<ULONGLONG> restarts;
    const bool watched = WaitUntil(
        [&] {
            for (size_t n = Count(RestartNotice(L"Mirai")); restarts.size() < n;) restarts.push_back(GetTickCount64());
            return !restarts.empty() && GetTickCount64() - restarts.front() >= Window;
        },
        int(Window) + 30000, 5);
    RequestStop();
    ASSERT_TRUE(WaitUntil([&] { return StopFinished(); }, 15000));
    ASSERT_TRUE(watched) << restarts.size() << " restarts seen";
    size_t inWindow = 0;
    std::cout << "restarts " << Period << " ms period, ms apart:";
    for (size_t i = 0; i < restarts.size() && restarts[i] - restarts.front() < Window; ++i) {
        ++inWindow;
        if (i > 0) std::cout << " " << restarts[i] - restarts[i - 1];
    }
    std::cout << "\n";
    EXPECT_GE(inWindow, 2u) << "it is restarted";
    EXPECT_LE(inWindow, Window / Period + 1) << "no more often than the ticks come";
}
