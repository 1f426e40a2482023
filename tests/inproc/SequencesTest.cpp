/*
 * Runs the start and stop sequences against small fixture programs that are copied into a
 * temporary folder as Mirai.exe and Velmo.exe. Each test compares the lines the sequences write to
 * the captured log against fixed expected entries. SetUp resets run state, sets short timings and
 * opens the sequences. TearDown clears the running flag, stops the watchdog timer, ends the
 * folder's processes and resets again, so no test inherits another's services. Test hooks replace
 * the system calls that put a service in a job or resume its thread, showing how a refusal is
 * reported, and seams point the run directory and the Windows folder at test folders.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "services/ServiceWork.h"
#include "services/Watchdog.h"
#include "support/RunStateReset.h"
#include "support/SavedVariable.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"
#include "timing/PeriodicTimer.h"

using namespace svctest;

namespace {

// Shorter waits than the program's, so a whole start and stop takes seconds, not half a minute.
constexpr ServiceTimings Quick = QuickTimings;

class Sequences : public testing::Test {
protected:
    // OpenSequences lets StartServices and StopServices act; while the sequences are closed both
    // do nothing, as the last test shows.
    void SetUp() override {
        ResetRunState();
        SetServiceTimings(Quick);
        OpenSequences();
    }
    void TearDown() override {
        ServicesRunning = 0;
        WatchdogTimer().Stop();
        folder_.EndProcesses();
        ResetRunState();
        SetServiceTimings({});
    }

    // Mirai and Velmo as fixtures copied into the folder.
    void Configure(const std::wstring& mirai, const std::wstring& velmo) {
        AppConfig config;
        // An empty name configures a path in the folder where no file exists, so that service's
        // launch fails with file-not-found.
        config.MiraiPath = mirai.empty() ? folder_ / L"missing.exe" : folder_.Add(mirai, L"Mirai.exe");
        config.VelmoPath = velmo.empty() ? folder_ / L"missing.exe" : folder_.Add(velmo, L"Velmo.exe");
        SetCurrentConfig(config);
    }

    // The seven lines of a start in which both services launch. The id lines read the process ids
    // from the slots, so this must be called after the start has filled them.
    std::vector<LogEntry> SuccessfulStart() const {
        return {{1, StartBegins},
                Outcome(L"Mirai", true),
                IdLine(L"Mirai", Slot(MiraiService).ProcessId),
                {3, WaitNotice},
                Outcome(L"Velmo", true),
                IdLine(L"Velmo", Slot(VelmoService).ProcessId),
                {1, StartDone}};
    }

    FixtureFolder folder_;
    CapturedLog log_;
};

}  // namespace

TEST_F(Sequences, StartThenStopWriteTheirLinesInOrder) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    // Each launch finds its console once the fixture runs.
    LaunchLooksWhen running([&] { return folder_.ProcessesStarted(); });
    const ULONGLONG began = GetTickCount64();
    StartServices();
    // The start lasts at least one settle time for each of the two launches plus Mirai's head
    // start before Velmo.
    EXPECT_GE(GetTickCount64() - began, (ULONGLONG)(Quick.LaunchSettleMs * 2 + Quick.MiraiHeadStartMs));

    const uint32_t mirai = Slot(MiraiService).ProcessId, velmo = Slot(VelmoService).ProcessId;
    EXPECT_EQ(log_.Entries(), SuccessfulStart());
    EXPECT_EQ(mirai, PidOfEvent(folder_.Events(L"Mirai"), L"start"));
    EXPECT_EQ(velmo, PidOfEvent(folder_.Events(L"Velmo"), L"start"));
    EXPECT_TRUE(IsProcessAlive(mirai));
    EXPECT_TRUE(IsProcessAlive(velmo));
    for (int i : {MiraiService, VelmoService}) {
        ASSERT_NE(Slot(i).ConsoleWindow.load(), nullptr);
        EXPECT_FALSE(IsWindowVisible(Slot(i).ConsoleWindow));
    }
    EXPECT_EQ(ServicesRunning.load(), 1);

    const std::vector<LogEntry> started = SuccessfulStart();
    // The handles are opened before the stop so that the processes can still be waited on and
    // their end times read after the slots are cleared.
    UniqueHandle watchMirai = OpenForWatching(mirai), watchVelmo = OpenForWatching(velmo);
    RequestStop();
    EXPECT_EQ(ServicesRunning.load(), 0);
    // The stop keeps running after RequestStop returns, so its lines are awaited: the seven start
    // lines plus the stop's bring the log to at least 11 entries.
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= 11; }, 20000));
    EXPECT_EQ(log_.Entries(), Concat(started, StopLines));
    // Both answered the stop keys themselves, Velmo first.
    EXPECT_TRUE(WaitForProcessEnd(watchMirai.get(), 5000));
    EXPECT_TRUE(WaitForProcessEnd(watchVelmo.get(), 5000));
    EXPECT_TRUE(HasEvent(folder_.Events(L"Mirai"), L"exit 0"));
    EXPECT_TRUE(HasEvent(folder_.Events(L"Velmo"), L"exit 0"));
    FILETIME c, miraiEnd, velmoEnd, k, u;
    GetProcessTimes(watchMirai.get(), &c, &miraiEnd, &k, &u);
    GetProcessTimes(watchVelmo.get(), &c, &velmoEnd, &k, &u);
    // CompareFileTime is negative when Velmo's end time is earlier than Mirai's.
    EXPECT_LT(CompareFileTime(&velmoEnd, &miraiEnd), 0) << "Velmo is stopped before Mirai";
    for (int i : {MiraiService, VelmoService}) {
        EXPECT_EQ(Slot(i).ProcessId.load(), 0u);
        EXPECT_EQ(Slot(i).ConsoleWindow.load(), nullptr);
    }
}

TEST_F(Sequences, MiraiFailingMeansNoWaitNoVelmoAndAStop) {
    // A head start far longer than the rest of the sequence, so skipping it shows whatever the load.
    ServiceTimings longHeadStart = Quick;
    longHeadStart.MiraiHeadStartMs = 30000;
    SetServiceTimings(longHeadStart);
    Configure(L"", L"svc_console.exe");
    const ULONGLONG began = GetTickCount64();
    StartServices();
    // Finishing sooner than the 30 s head start shows the head-start wait was skipped.
    EXPECT_LT(GetTickCount64() - began, (ULONGLONG)longHeadStart.MiraiHeadStartMs) << "no wait";
    // A failed Mirai start writes its outcome, an id line of 0 and the reason, and the sequence
    // then goes straight on to the stop's lines.
    EXPECT_EQ(log_.Entries(), Concat({{1, StartBegins}, Outcome(L"Mirai", false), IdLine(L"Mirai", 0),
                                      ReasonLine(ERROR_FILE_NOT_FOUND, folder_ / L"missing.exe")},
                                     StopLines));
    EXPECT_TRUE(folder_.Events(L"Velmo").empty()) << "Velmo is never launched";
    EXPECT_EQ(ServicesRunning.load(), 0);
}

TEST_F(Sequences, VelmoFailingStopsMirai) {
    Configure(L"svc_console.exe", L"svc_quick.exe");
    // The exit code set here reappears in the ended-at-once line expected below.
    folder_.Behave(L"Velmo", L"exit_code=3");
    // Velmo's launch looks once the process that ends at once has ended.
    LaunchLooksWhen ended([] { return Slot(VelmoService).ProcessId == 0 || !IsServiceAlive(Slot(VelmoService)); });
    StartServices();
    const uint32_t mirai = PidOfEvent(folder_.Events(L"Mirai"), L"start");
    const uint32_t velmo = PidOfEvent(folder_.Events(L"Velmo"), L"start");
    ASSERT_NE(mirai, 0u);
    ASSERT_NE(velmo, 0u);
    EXPECT_EQ(log_.Entries(), Concat({{1, StartBegins},
                                      Outcome(L"Mirai", true),
                                      IdLine(L"Mirai", mirai),
                                      {3, WaitNotice},
                                      Outcome(L"Velmo", false),
                                      IdLine(L"Velmo", velmo),
                                      EndedAtOnceLine(3)},
                                     StopLines));
    EXPECT_TRUE(HasEvent(folder_.Events(L"Mirai"), L"exit 0")) << "Mirai was stopped with the stop keys";
    EXPECT_FALSE(IsProcessAlive(mirai));
    EXPECT_EQ(ServicesRunning.load(), 0);
}

// The line after a failed launch says which file was tried, by its full path when the settings
// give it relative, and why: in the system's words, or ours where the system has none.
TEST_F(Sequences, AFailedStartSaysWhichFileAndWhy) {
    SavedVariable savedPath(L"PATH");
    FixtureFolder bare(L" bare");
    // PATH now names only the empty folder, so no py can be found through it.
    SetEnvironmentVariableW(L"PATH", bare.Path().c_str());
    struct Seams {
        // The constructor sets both seams and the destructor clears them, so they are undone at
        // the end of the test even when an ASSERT returns early.
        Seams(const std::wstring& run, const std::wstring& windows) {
            SetRunDirectoryForTests(run);
            SetWindowsFolderForTests(windows);
        }
        ~Seams() {
            SetRunDirectoryForTests(L"");
            SetWindowsFolderForTests(L"");
        }
    } seams(folder_.Path(), bare.Path());
    CreateDirectoryW((folder_ / L"bots").c_str(), nullptr);
    WriteFileText(folder_ / L"bots\\main.py", L"print('hello')\r\n");
    const struct {
        const wchar_t* runFile;
        LogEntry reason;
    } cases[] = {
        {L"bots\\missing.exe", ReasonLine(ERROR_FILE_NOT_FOUND, folder_ / L"bots\\missing.exe")},
        {L"bots\\main.py", NoPyLine},  // no py on PATH, in the script's folder or the Windows folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.runFile)));
        AppConfig config;
        config.MiraiPath = c.runFile;
        SetCurrentConfig(config);
        // The log still holds the earlier case's lines, so only the lines added by this case are
        // compared.
        const size_t before = log_.Entries().size();
        EXPECT_FALSE(StartOneService(MiraiService));
        const auto entries = log_.Entries();
        EXPECT_EQ(std::vector<LogEntry>(entries.begin() + (long)before, entries.end()),
                  (std::vector<LogEntry>{Outcome(L"Mirai", false), IdLine(L"Mirai", 0), c.reason}));
    }
}

namespace {

// The system as it may answer on a Windows before 8 inside a job that forbids another one.
BOOL WINAPI RefuseJob(HANDLE, HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}

int jobAssignments = 0;
// Calls the real function and counts each call, so the test can confirm one assignment per start.
BOOL WINAPI CountJob(HANDLE job, HANDLE process) {
    ++jobAssignments;
    return AssignProcessToJobObject(job, process);
}

// (DWORD)-1 is the value ResumeThread returns on failure.
DWORD WINAPI RefuseResume(HANDLE) {
    SetLastError(ERROR_ACCESS_DENIED);
    return (DWORD)-1;
}

bool InJob(uint32_t pid, HANDLE job) {
    // Full query access: Wine answers IsProcessInJob only with that.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
    BOOL in = FALSE;
    // Also false when the process cannot be opened.
    return process && IsProcessInJob(process.get(), job, &in) && in;
}

}  // namespace

TEST_F(Sequences, AJobTheSystemRefusesIsToldOnceAndTheServicesRunOutsideIt) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    SetJobAssignCallForTests(RefuseJob);
    const bool mirai = StartOneService(MiraiService);
    const bool velmo = StartOneService(VelmoService);
    // A restart of one of them later in the same run says nothing more.
    KillAndWait(Slot(VelmoService).ProcessId);
    const bool again = StartOneService(VelmoService);
    SetJobAssignCallForTests(nullptr);
    ASSERT_TRUE(mirai && velmo && again);
    const uint32_t firstVelmo = PidOfEvent(folder_.Events(L"Velmo"), L"start");
    // The notice appears once, after the lines of the first start whose job was refused, and is
    // not repeated for Velmo's two starts.
    EXPECT_EQ(log_.Entries(), (std::vector<LogEntry>{Outcome(L"Mirai", true), IdLine(L"Mirai", Slot(MiraiService).ProcessId),
                                                     OutsideJobNotice, Outcome(L"Velmo", true),
                                                     IdLine(L"Velmo", firstVelmo), Outcome(L"Velmo", true),
                                                     IdLine(L"Velmo", Slot(VelmoService).ProcessId)}));
    EXPECT_FALSE(InJob(Slot(MiraiService).ProcessId, Slot(MiraiService).Job.get()));
    EXPECT_TRUE(IsProcessAlive(Slot(MiraiService).ProcessId)) << "it runs all the same";

    // Where the system takes it, nothing is said and the service runs in its job.
    KillAndWait(Slot(MiraiService).ProcessId);
    const size_t before = log_.Entries().size();
    jobAssignments = 0;
    SetJobAssignCallForTests(CountJob);
    ASSERT_TRUE(StartOneService(MiraiService));
    SetJobAssignCallForTests(nullptr);
    EXPECT_EQ(jobAssignments, 1);
    // Two new lines, the outcome and the id, and no notice.
    EXPECT_EQ(log_.Entries().size(), before + 2);
    EXPECT_TRUE(InJob(Slot(MiraiService).ProcessId, Slot(MiraiService).Job.get()));
}

TEST_F(Sequences, AServiceThatCannotBeLetRunIsEndedAndItsStartFailsWithTheReason) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    SetResumeThreadCallForTests(RefuseResume);
    StartServices();
    SetResumeThreadCallForTests(nullptr);
    // Mirai's thread cannot be resumed, so its start fails with the access-denied error the hook
    // set, Velmo is never tried, and the stop's lines follow.
    EXPECT_EQ(log_.Entries(), Concat({{1, StartBegins}, Outcome(L"Mirai", false), IdLine(L"Mirai", 0),
                                      ReasonLine(ERROR_ACCESS_DENIED, ServiceRunFile(MiraiService))},
                                     StopLines));
    EXPECT_TRUE(folder_.ProcessesOfFolder().empty()) << "the suspended process was ended";
    EXPECT_TRUE(folder_.Events(L"Mirai").empty()) << "it never ran";
    EXPECT_TRUE(folder_.Events(L"Velmo").empty());
    // The ended process leaves no creation time behind in the slot.
    EXPECT_EQ(Slot(MiraiService).CreationTime.load(), 0u);
}

TEST_F(Sequences, AStartWhileAServiceRunsDoesNothing) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    StartServices();
    const auto afterFirst = log_.Entries();
    ASSERT_EQ(afterFirst, SuccessfulStart());
    const uint32_t mirai = Slot(MiraiService).ProcessId, velmo = Slot(VelmoService).ProcessId;
    // Both services are alive, so this start writes nothing and keeps both ids.
    StartServices();
    EXPECT_EQ(log_.Entries(), afterFirst);
    EXPECT_EQ(Slot(MiraiService).ProcessId.load(), mirai);
    EXPECT_EQ(Slot(VelmoService).ProcessId.load(), velmo);
    // Only one of the two alive counts as well.
    ServicesRunning = 0;
    WatchdogTimer().Stop();
    KillAndWait(velmo);
    ASSERT_FALSE(IsProcessAlive(velmo));
    StartServices();
    EXPECT_EQ(log_.Entries(), afterFirst);
}

TEST_F(Sequences, StopWithNothingRunningStillWritesItsLines) {
    StopServices();
    EXPECT_EQ(log_.Entries(), StopLines);
}

TEST_F(Sequences, RequestsReturnAtOnceAndASecondStartWaitsThenDoesNothing) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    const ULONGLONG began = GetTickCount64();
    RequestStart();
    RequestStart();
    // Each request hands its sequence off and returns in less time than a single launch's settle
    // wait.
    EXPECT_LT(GetTickCount64() - began, (ULONGLONG)Quick.LaunchSettleMs) << "shorter than a launch's own wait";
    ASSERT_TRUE(WaitUntil([&] { return log_.Entries().size() >= 7; }, 20000));
    // Both sequences are service work: once none is under way, the second has had its turn.
    ASSERT_TRUE(WaitForServiceWork(20000));
    EXPECT_EQ(log_.Entries(), SuccessfulStart());
    EXPECT_EQ(PidOfEvent(folder_.Events(L"Mirai"), L"start"), Slot(MiraiService).ProcessId.load());
    // A single start event shows that the second request launched nothing.
    EXPECT_EQ(folder_.Events(L"Mirai").size(), 1u) << "Mirai was launched once";
}

TEST_F(Sequences, NothingRunsOnceTheSequencesAreClosedOrTheExitBegan) {
    Configure(L"svc_console.exe", L"svc_console.exe");
    CloseSequences();
    StartServices();
    StopServices();
    EXPECT_TRUE(log_.Entries().empty());
    OpenSequences();
    // Exiting blocks the sequences even while they are open.
    Exiting = 1;
    StartServices();
    EXPECT_TRUE(log_.Entries().empty());
    EXPECT_TRUE(folder_.Events(L"Mirai").empty());
}
