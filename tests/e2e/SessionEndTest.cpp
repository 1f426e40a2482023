// The end of the session as Windows announces it to the manager's window: WM_QUERYENDSESSION,
// then WM_ENDSESSION, each sent and answered before the next. The manager runs the build that
// meets Windows' console control (tests/seams) and records its shutdown block reasons.
#include <gtest/gtest.h>

#include <windows.h>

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

}  // namespace

TEST(SessionEnd, AnEndingSessionGetsTheExitsStopBeforeTheAnswer) {
    Installation site(L"session-ends");
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAll(started, ProductAsOnWindows));
    const ManagerRun& run = *started;
    const uint32_t mirai = StartedProgram(site.mirai), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);
    UniqueHandle watchMirai = svctest::OpenForWatching(mirai), watchVelmo = svctest::OpenForWatching(velmo);
    ASSERT_TRUE(watchMirai && watchVelmo);

    EXPECT_EQ(SendAsTheSystem(run, WM_QUERYENDSESSION, 0, 10000), TRUE);
    const auto afterQuery = BlockCalls(site.folder);
    EXPECT_EQ(afterQuery.size(), 1u);
    if (!afterQuery.empty()) {
        EXPECT_EQ(afterQuery[0].call, L"create");
        if (afterQuery[0].held != L"?") {
            EXPECT_EQ(afterQuery[0].held, Reason);
        }
    }

    SendAsTheSystem(run, WM_ENDSESSION, TRUE, 60000);
    // By the answer both services have had their keys and ended, while the manager and the jobs
    // it holds still lived; after it the system may end the manager at any moment.
    EXPECT_EQ(WaitForSingleObject(watchMirai.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(watchVelmo.get(), 0), WAIT_OBJECT_0);
    EXPECT_TRUE(HasEvent(EventsOf(site.mirai), L"exit 0")) << "Mirai ended by its stop keys";
    EXPECT_TRUE(HasEvent(EventsOf(site.velmo), L"exit 0")) << "Velmo ended by its stop keys";
    // And the day file ends with the exit's stop.
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    ASSERT_GT(history.size(), StopLines.size());
    EXPECT_EQ(std::vector<LogEntry>(history.end() - (long)StopLines.size(), history.end()), StopLines);
    EXPECT_EQ(history[history.size() - StopLines.size() - 1], (LogEntry{1, StartDone}));
    ExpectReasonGivenThenTakenBack(site.folder);

    // Then it ends by itself, as a session that goes on would have it.
    EXPECT_TRUE(run.WaitForExit(10000));
    EXPECT_EQ(run.ExitCode(), 0u);
    EXPECT_TRUE(site.folder.Processes().empty());
}

TEST(SessionEnd, ACancelledEndOnlyTakesTheReasonBack) {
    Installation site(L"session-goes-on");
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAll(started, ProductAsOnWindows));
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
