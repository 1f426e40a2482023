#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>

#include "services/ConsoleControl.h"
#include "services/Launcher.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "services/Stop.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"

using namespace svctest;

namespace {

class Stop : public testing::Test {
protected:
    void SetUp() override {
        ResetRunState();
        SetServiceTimings({});
    }
    void TearDown() override { ResetRunState(); }
};

// The time a process ended, in 100 ns units; 0 while it runs.
uint64_t ExitTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return (uint64_t(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

TEST_F(Stop, AServiceThatAnswersCtrlCEndsByItselfWithCodeZero) {
    FixtureFolder folder;
    ServiceSlot slot;
    {
        // The stop keys go to a console that exists once the fixture runs.
        LaunchLooksWhen started([&] { return !folder.Events(L"svc_console").empty(); });
        ASSERT_TRUE(LaunchService(folder.Add(L"svc_console.exe"), slot));
    }
    UniqueHandle watch = OpenForWatching(slot.ProcessId);
    ASSERT_TRUE(watch);

    const uint64_t stopBegan = Now();
    const ULONGLONG began = GetTickCount64();
    EXPECT_FALSE(StopOneService(slot)) << "ended by itself, not by force";
    EXPECT_GE(GetTickCount64() - began, 6000u) << "the full grace time, however quickly it ended";

    ASSERT_EQ(WaitForSingleObject(watch.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(ExitCodeOf(watch.get()), 0u);
    // It ended before the grace time ran out, so it was not terminated.
    EXPECT_LT(ExitTime(watch.get()) - stopBegan, 60000000u);
    auto events = folder.Events(L"svc_console");
    EXPECT_TRUE(HasEvent(events, L"ctrl-c"));
    EXPECT_TRUE(HasEvent(events, L"answer y"));
    EXPECT_TRUE(HasEvent(events, L"exit 0"));
    EXPECT_EQ(slot.ProcessId.load(), 0u);
    EXPECT_EQ(slot.ConsoleWindow.load(), nullptr);
}

TEST_F(Stop, AServiceThatIgnoresCtrlCIsTerminatedAfterTheGraceTime) {
    FixtureFolder folder;
    ServiceSlot slot;
    {
        LaunchLooksWhen started([&] { return !folder.Events(L"svc_ignore").empty(); });
        ASSERT_TRUE(LaunchService(folder.Add(L"svc_ignore.exe"), slot));
    }
    UniqueHandle watch = OpenForWatching(slot.ProcessId);
    ASSERT_TRUE(watch);

    const uint64_t stopBegan = Now();
    EXPECT_TRUE(StopOneService(slot)) << "ended by force";
    ASSERT_TRUE(WaitForProcessEnd(watch.get(), 10000));
    EXPECT_GE(ExitTime(watch.get()) - stopBegan, 60000000u) << "not before the 6000 ms";
    EXPECT_EQ(ExitCodeOf(watch.get()), 0u);
    auto events = folder.Events(L"svc_ignore");
    EXPECT_TRUE(HasEvent(events, L"ctrl-c ignored"));
    EXPECT_FALSE(HasEvent(events, L"exit 0"));
    EXPECT_EQ(slot.ProcessId.load(), 0u);
    EXPECT_EQ(slot.ConsoleWindow.load(), nullptr);
}

TEST_F(Stop, ARunFileLeavesNoProcessBehind) {
    // Who is ended, not when: the tests above prove the grace time.
    SetServiceTimings(TestTimings().StopGrace(2000));
    // The run file starts "svc_console.exe"; once it answers Ctrl+C, once it ignores it.
    for (const wchar_t* program : {L"svc_console.exe", L"svc_ignore.exe"}) {
        FixtureFolder folder;
        folder.Add(program, L"svc_console.exe");
        ServiceSlot slot;
        ASSERT_TRUE(LaunchService(folder.Add(L"svc_run.cmd"), slot));
        ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
        const uint32_t interpreter = slot.ProcessId;
        const uint32_t child = folder.Events(L"svc_console")[0].Pid;
        UniqueHandle watchInterpreter = OpenForWatching(interpreter);
        UniqueHandle watchChild = OpenForWatching(child);

        const bool forced = StopOneService(slot);
        const bool answers = std::wstring(program) == L"svc_console.exe";
        // The program the run file started tells, not its interpreter. (Under Wine the interpreter
        // reads the keys meant for the program, which then has to be ended.)
        if (!answers || !RunningUnderWine()) EXPECT_EQ(forced, !answers) << testing::PrintToString(program);
        EXPECT_TRUE(WaitForProcessEnd(watchChild.get(), 10000)) << testing::PrintToString(program);
        EXPECT_TRUE(WaitForProcessEnd(watchInterpreter.get(), 10000)) << testing::PrintToString(program);
        EXPECT_EQ(slot.ProcessId.load(), 0u);
    }
}

TEST_F(Stop, ARunFileThatStartsItsProgramAndReturnsLeavesNothing) {
    FixtureFolder folder;
    folder.Add(L"svc_console.exe");
    ServiceSlot slot;
    LaunchService(folder.Add(L"svc_start.cmd"), slot);
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
    UniqueHandle program = OpenForWatching(folder.Events(L"svc_console")[0].Pid);
    ASSERT_TRUE(program);
    ASSERT_TRUE(WaitUntil([&] { return !IsServiceAlive(slot); }, 10000)) << "the run file itself has returned";

    EXPECT_TRUE(StopOneService(slot)) << "its program, out of the keys' reach, was ended by force";
    EXPECT_TRUE(WaitForProcessEnd(program.get(), 5000));
    // The slot's job, emptied by the stop, takes the next launch, which lives.
    ASSERT_TRUE(LaunchService(folder / L"svc_console.exe", slot));
    // Full query access: Wine answers IsProcessInJob only with that.
    UniqueHandle next(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, slot.ProcessId));
    BOOL inJob = FALSE;
    EXPECT_TRUE(IsProcessInJob(next.get(), slot.Job.get(), &inJob)) << GetLastError();
    EXPECT_TRUE(inJob);
}

TEST_F(Stop, StoppingNothingOnlyClearsTheSlot) {
    ServiceSlot slot;
    slot.ConsoleWindow = reinterpret_cast<HWND>(0x5678);
    const ULONGLONG began = GetTickCount64();
    StopOneService(slot);
    EXPECT_LT(GetTickCount64() - began, (ULONGLONG)Timings().StopGraceMs / 2) << "no keys and no grace wait";
    EXPECT_EQ(slot.ConsoleWindow.load(), nullptr);
    EXPECT_EQ(slot.ProcessId.load(), 0u);
}

TEST_F(Stop, ALiveServiceWithoutAConsoleIsStillTerminated) {
    FixtureFolder folder;
    StartedProcess detached = StartProcess(folder.Add(L"svc_ignore.exe"), DETACHED_PROCESS);
    ASSERT_NE(detached.Pid, 0u);
    ServiceSlot slot;
    RecordService(slot, detached.Pid);
    SetServiceTimings(TestTimings().StopGrace(1000));
    StopOneService(slot);
    EXPECT_TRUE(WaitForProcessEnd(detached.Handle.get(), 10000));
    EXPECT_EQ(slot.ProcessId.load(), 0u);
}

TEST_F(Stop, TerminateById) {
    EXPECT_FALSE(TerminateProcessById(0));
    EXPECT_FALSE(TerminateProcessById(0xFFFFFFF0u)) << "no such process";
    FixtureFolder folder;
    StartedProcess p = StartProcess(folder.Add(L"svc_ignore.exe"));
    ASSERT_NE(p.Pid, 0u);
    EXPECT_TRUE(TerminateProcessById(p.Pid));
    ASSERT_TRUE(WaitForProcessEnd(p.Handle.get(), 10000));
    EXPECT_EQ(ExitCodeOf(p.Handle.get()), 0u);
}

TEST_F(Stop, KillThroughAJobOrDirectly) {
    struct Case {
        DWORD access;
        bool ends;
    } cases[] = {
        {PROCESS_SET_QUOTA | PROCESS_TERMINATE, true},  // the job
        {PROCESS_TERMINATE, true},                      // the job cannot take it: the direct call
        {PROCESS_QUERY_LIMITED_INFORMATION, false},     // neither may end it
    };
    FixtureFolder folder;
    std::wstring exe = folder.Add(L"svc_ignore.exe");
    for (const Case& c : cases) {
        StartedProcess p = StartProcess(exe);
        ASSERT_NE(p.Pid, 0u);
        UniqueHandle limited(OpenProcess(c.access, FALSE, p.Pid));
        ASSERT_TRUE(limited);
        EXPECT_EQ(KillProcessViaJob(limited.get(), 7), c.ends) << std::hex << c.access;
        if (c.ends) {
            ASSERT_TRUE(WaitForProcessEnd(p.Handle.get(), 10000));
            EXPECT_EQ(ExitCodeOf(p.Handle.get()), 7u) << "the exit status given";
        } else {
            // Ended here with 9, after the call: had the call ended it, its 7 would have come first.
            TerminateProcess(p.Handle.get(), 9);
            ASSERT_TRUE(WaitForProcessEnd(p.Handle.get(), 5000));
            EXPECT_EQ(ExitCodeOf(p.Handle.get()), 9u) << "the call did not end it";
        }
    }
}

TEST_F(Stop, DescendantsAreToldApartByTheirCreationTime) {
    FixtureFolder folder;
    folder.Add(L"svc_ignore.exe", L"svc_console.exe");
    std::wstring run = folder.Add(L"svc_run.cmd");
    StartedProcess interpreter = StartProcess(run);
    ASSERT_NE(interpreter.Pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
    const uint32_t child = folder.Events(L"svc_console")[0].Pid;
    std::optional<uint64_t> created = ProcessCreationTime(interpreter.Pid);
    std::optional<uint64_t> childCreated = ProcessCreationTime(child);
    ASSERT_TRUE(created && childCreated);

    auto contains = [&](const std::vector<OpenedProcess>& list) {
        for (const auto& p : list)
            if (p.ProcessId == child) return true;
        return false;
    };
    EXPECT_TRUE(contains(OpenDescendants(interpreter.Pid, *created)));
    // A "parent" created after the child cannot be its parent: the id was reused.
    EXPECT_FALSE(contains(OpenDescendants(interpreter.Pid, *childCreated + 1)));
    // When the id already names a newer process, only children from before that one count.
    EXPECT_FALSE(contains(OpenDescendants(interpreter.Pid, *created, *childCreated)));
    EXPECT_TRUE(contains(OpenDescendants(interpreter.Pid, *created, *childCreated + 1)));

    EndProcessTree(interpreter.Pid, *created, interpreter.Handle.get());
    UniqueHandle watchChild = OpenForWatching(child);
    if (watchChild) {
        EXPECT_TRUE(WaitForProcessEnd(watchChild.get(), 10000));
    }
    EXPECT_TRUE(WaitForProcessEnd(interpreter.Handle.get(), 10000));
}

namespace {

// The thread on which a console control event reached this process. Its handler is registered
// after the manager's own, so it is called first, and passes the event on to it.
std::atomic<DWORD> ctrlEventThread{0};

BOOL WINAPI NoteCtrlEvent(DWORD) {
    ctrlEventThread = GetCurrentThreadId();
    return FALSE;
}

// The handlers have all run once that thread has ended.
bool CtrlEventHandlersDone() {
    const DWORD id = ctrlEventThread;
    if (id == 0) return false;
    UniqueHandle thread(OpenThread(SYNCHRONIZE, FALSE, id));
    return !thread || WaitForSingleObject(thread.get(), 0) == WAIT_OBJECT_0;
}

struct CtrlEventNoted {
    CtrlEventNoted() { SetConsoleCtrlHandler(NoteCtrlEvent, TRUE); }
    ~CtrlEventNoted() { SetConsoleCtrlHandler(NoteCtrlEvent, FALSE); }
    CtrlEventNoted(const CtrlEventNoted&) = delete;
    CtrlEventNoted& operator=(const CtrlEventNoted&) = delete;
};

}  // namespace

TEST_F(Stop, TheManagerSurvivesTheCtrlCItRaises) {
    InstallCtrlEventShield();
    CtrlEventNoted noted;
    FixtureFolder folder;
    uint32_t pid = LaunchProcess(folder.Add(L"svc_console.exe"), std::nullopt, LaunchWindow::Hidden, L"");
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
    // Delivered to every process of the console, this one included; the raise stays attached
    // until this process's handler has taken it, or half a second.
    ASSERT_EQ(SendCtrlCToConsole(pid), CtrlCResult::Raised);
    ASSERT_TRUE(WaitUntil([&] { return HasEvent(folder.Events(L"svc_console"), L"ctrl-c"); }, 5000));
    // The event also reaches this process when its console host handles it before the detach
    // (under Wine in some runs only): every handler of this process has run, the manager's
    // shield among them, once the thread that ran them has ended, and this process would have
    // ended with it. When it does not come, nothing is to come: the bound only ends that wait.
    WaitUntil(CtrlEventHandlersDone, 3000);
    // Still here; and the service, which got no answer yet, still runs.
    EXPECT_TRUE(IsProcessAlive(pid));
    ASSERT_TRUE(WriteKeysToConsole(pid, {{'N', L'n'}, {VK_RETURN, L'\r'}}));
    ASSERT_TRUE(WaitUntil([&] { return HasEvent(folder.Events(L"svc_console"), L"answer n"); }, 5000));
    EXPECT_TRUE(IsProcessAlive(pid));
}
