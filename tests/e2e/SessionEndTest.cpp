// The end of the session as Windows announces it to the manager's window: WM_QUERYENDSESSION,
// then WM_ENDSESSION, each sent and answered before the next. The manager runs the build that
// meets Windows' console control (tests/seams) and records its shutdown block reasons.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <iostream>
#include <thread>

#include "e2e/ManagedServices.h"

using namespace e2esvc;

namespace {

const std::wstring Reason = L"正在停止后台服务…";

struct BlockCall {
    std::wstring call;  // "create" or "destroy"
    std::wstring held;  // the reason the system holds afterwards; "-" none, "?" cannot be asked
};

std::vector<BlockCall> BlockCalls(const TestFolder& folder) {
    std::vector<BlockCall> calls;
    const std::wstring text = svctest::Wide(ReadTextFile(folder / L"shutdown-block.events"));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(pos, end - pos);
        pos = end + 2;
        const size_t first = line.find(L' '), second = line.find(L' ', first + 1);
        if (second != std::wstring::npos) calls.push_back({line.substr(0, first), line.substr(second + 1)});
    }
    return calls;
}

// Sends as the system does: the answer comes once the window has handled the message.
LRESULT SendAsTheSystem(const ManagerRun& run, UINT message, WPARAM wp, int timeoutMs) {
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(run.Window(), message, wp, ENDSESSION_LOGOFF, SMTO_NORMAL, (UINT)timeoutMs, &answer), 0)
        << "no answer within " << timeoutMs << " ms";
    return (LRESULT)answer;
}

// The reason was given at the query, the system held it where that can be asked, and it is gone.
void ExpectReasonGivenThenTakenBack(const TestFolder& folder) {
    const auto calls = BlockCalls(folder);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, L"create");
    EXPECT_EQ(calls[1].call, L"destroy");
    if (calls[0].held != L"?") {
        EXPECT_EQ(calls[0].held, Reason);
        EXPECT_EQ(calls[1].held, L"-");
    }
}

// The processes of both services, held open so their ends can be watched.
struct WatchedServices {
    UniqueHandle mirai, velmo;
};

// A start in seconds, the stop's grace the program's own: an answer that waited for the grace
// would come after the services' ends by seconds, and an exit's stop stays under way long enough
// for an end to come during it.
constexpr ServiceTimings SessionTimings = svctest::TestTimings(OrderTimings).StopGrace(ServiceTimings{}.StopGraceMs);

// Starts the seamed manager with both services and watches their processes.
::testing::AssertionResult StartWatched(const Installation& site, std::unique_ptr<ManagerRun>& run,
                                        WatchedServices& services) {
    if (auto started = site.StartAllWith(run, SessionTimings); !started) return started;
    services.mirai = svctest::OpenForWatching(StartedProgram(site.mirai));
    services.velmo = svctest::OpenForWatching(StartedProgram(site.velmo));
    if (!services.mirai || !services.velmo) return ::testing::AssertionFailure() << "a service's process is not at hand";
    return ::testing::AssertionSuccess();
}

// WM_ENDSESSION sent from a thread of its own, as the system sends it, so the test can watch the
// services meanwhile; the time to the answer is kept.
class EndSessionSent {
public:
    explicit EndSessionSent(const ManagerRun& run)
        : window_(run.Window()), sentAt_(GetTickCount64()), thread_([this] {
              DWORD_PTR answer = 0;
              answered_ = SendMessageTimeoutW(window_, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 60000,
                                              &answer) != 0;
              answerMs_ = GetTickCount64() - sentAt_;
              done_ = true;
          }) {}
    ~EndSessionSent() { Wait(); }

    // True once the answer came, within the minute the sender allows.
    bool Wait() {
        if (thread_.joinable()) thread_.join();
        return answered_;
    }
    bool Done() const { return done_; }
    ULONGLONG AnswerMs() const { return answerMs_; }

private:
    HWND window_;
    ULONGLONG sentAt_;
    std::atomic<bool> done_{false};
    bool answered_ = false;
    ULONGLONG answerMs_ = 0;
    std::thread thread_;
};

struct EndCase {
    const char* name;
    const wchar_t* velmo;  // Velmo's program
    bool velmoAnswers;     // it ends on its stop keys
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndingSession : public testing::TestWithParam<EndCase> {};

}  // namespace

TEST_P(EndingSession, StopsBothServicesSideBySideBeforeTheAnswer) {
    const EndCase& c = GetParam();
    Installation::Programs programs;
    programs.velmo = c.velmo;
    Installation site((L"session-ends-" + svctest::Wide(c.name)).c_str(), programs);
    std::unique_ptr<ManagerRun> started;
    WatchedServices services;
    ASSERT_TRUE(StartWatched(site, started, services));
    const ManagerRun& run = *started;
    const UniqueHandle &watchMirai = services.mirai, &watchVelmo = services.velmo;

    EXPECT_EQ(SendAsTheSystem(run, WM_QUERYENDSESSION, 0, 10000), TRUE);
    const auto afterQuery = BlockCalls(site.folder);
    EXPECT_EQ(afterQuery.size(), 1u);
    if (!afterQuery.empty()) {
        EXPECT_EQ(afterQuery[0].call, L"create");
        if (afterQuery[0].held != L"?") {
            EXPECT_EQ(afterQuery[0].held, Reason);
        }
    }

    EndSessionSent end(run);
    // Mirai gets its keys with Velmo's, not after Velmo's grace: it has ended while a Velmo that
    // ignores them still runs out its grace.
    ASSERT_TRUE(svctest::WaitForProcessEnd(watchMirai.get(), 30000));
    if (!c.velmoAnswers) {
        EXPECT_EQ(WaitForSingleObject(watchVelmo.get(), 0), WAIT_TIMEOUT) << "Mirai waited for Velmo's stop";
        EXPECT_FALSE(end.Done()) << "answered before Velmo ended";
    }
    ASSERT_TRUE(end.Wait()) << "no answer within a minute";
    std::cout << c.name << ": WM_ENDSESSION answered after " << end.AnswerMs() << " ms\n";
    // By the answer both services have ended, while the manager and the jobs it holds still lived;
    // after it the system may end the manager at any moment.
    EXPECT_EQ(WaitForSingleObject(watchMirai.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(watchVelmo.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(HasEvent(EventsOf(site.mirai), L"exit 0")) << "Mirai ended by its stop keys";
    EXPECT_EQ(HasEvent(EventsOf(site.velmo), L"exit 0"), c.velmoAnswers) << "Velmo ended by its stop keys";
    // The answer came with the services' ends, not after the grace: services that end on their
    // keys leave the manager well inside Windows' five seconds.
    if (c.velmoAnswers) EXPECT_LT(end.AnswerMs(), 6000u);
    // And the day file ends with the stop's lines, once, Velmo's end by force said where it came.
    const std::vector<LogEntry> stop = svctest::StopLinesForcing(!c.velmoAnswers, false);
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    ASSERT_GT(history.size(), stop.size());
    EXPECT_EQ(std::vector<LogEntry>(history.end() - (long)stop.size(), history.end()), stop);
    EXPECT_EQ(history[history.size() - stop.size() - 1], (LogEntry{1, StartDone}));
    ExpectReasonGivenThenTakenBack(site.folder);

    // Then it ends by itself, as a session that goes on would have it.
    EXPECT_TRUE(run.WaitForExit(10000));
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_TRUE(site.folder.Processes().empty());
}

INSTANTIATE_TEST_SUITE_P(Services, EndingSession,
                         testing::Values(EndCase{"BothAnswer", L"svc_console.exe", true},
                                         EndCase{"VelmoIgnoresItsKeys", L"svc_ignore.exe", false}),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(SessionEnd, AnEndDuringTheExitWaitsForTheExitsStopAndStopsNothingTwice) {
    Installation site(L"session-ends-in-exit");
    std::unique_ptr<ManagerRun> started;
    WatchedServices services;
    ASSERT_TRUE(StartWatched(site, started, services));
    const ManagerRun& run = *started;
    const UniqueHandle &watchMirai = services.mirai, &watchVelmo = services.velmo;
    run.ChooseExitFromTray();
    // The exit's stop is under way: Velmo's grace runs, Mirai's is still to come.
    ASSERT_TRUE(WaitUntil([&] { return svctest::CountEntries(ServiceEntries(run), StopLines.front()) == 1; }, 20000));
    EXPECT_EQ(SendAsTheSystem(run, WM_QUERYENDSESSION, 0, 10000), TRUE);
    EndSessionSent end(run);
    ASSERT_TRUE(end.Wait()) << "no answer within a minute";
    std::cout << "WM_ENDSESSION during the exit answered after " << end.AnswerMs() << " ms\n";
    EXPECT_EQ(WaitForSingleObject(watchMirai.get(), 0), WAIT_OBJECT_0) << "answered before the exit's stop ended";
    EXPECT_EQ(WaitForSingleObject(watchVelmo.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(HasEvent(EventsOf(site.mirai), L"exit 0"));
    EXPECT_TRUE(HasEvent(EventsOf(site.velmo), L"exit 0"));

    ASSERT_TRUE(run.WaitForExit(20000));
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_TRUE(site.folder.Processes().empty());
    // The stop's lines once, right after the start, in the day file.
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    ASSERT_GE(history.size(), StopLines.size());
    EXPECT_EQ(std::vector<LogEntry>(history.end() - (long)StopLines.size(), history.end()), StopLines);
    EXPECT_EQ(svctest::CountEntries(history, StopLines.front()), 1u);
    EXPECT_EQ(svctest::CountEntries(history, StopLines.back()), 1u);
    EXPECT_EQ(history[history.size() - StopLines.size() - 1], (LogEntry{1, StartDone}));
}

TEST(SessionEnd, ACancelledEndOnlyTakesTheReasonBack) {
    Installation site(L"session-goes-on");
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAllWith(started, OrderTimings));
    const ManagerRun& run = *started;
    const uint32_t mirai = StartedProgram(site.mirai), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);
    const size_t lines = ServiceEntries(run).size();

    EXPECT_EQ(SendAsTheSystem(run, WM_QUERYENDSESSION, 0, 10000), TRUE);
    SendAsTheSystem(run, WM_ENDSESSION, FALSE, 10000);
    ExpectReasonGivenThenTakenBack(site.folder);
    EXPECT_TRUE(run.Alive());
    EXPECT_TRUE(ProcessAlive(mirai));
    EXPECT_TRUE(ProcessAlive(velmo));
    EXPECT_EQ(ServiceEntries(run).size(), lines);
    EXPECT_TRUE(Matches(run, {false, true, false, true, true, false}));

    // No exit has begun and nothing was stopped: a stop request now runs, with its four lines
    // straight after the start, and ends the services by their keys.
    run.Click(IdButtonStop);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= lines + StopLines.size(); }, 30000));
    const auto entries = ServiceEntries(run);
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + (long)lines, entries.end()), StopLines);
    EXPECT_TRUE(HasEvent(EventsOf(site.mirai), L"exit 0"));
    EXPECT_TRUE(HasEvent(EventsOf(site.velmo), L"exit 0"));
    EXPECT_TRUE(run.Alive());
}
