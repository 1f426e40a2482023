// The stops of the manager in the build that loses its console control handlers at every attach
// and detach, as Windows does (tests/seams): each stop raises Ctrl+C in a service's console, which
// reaches every process attached to it, the manager included. The manager must live through the
// stop requested by 停止 (a worker thread) and reach the end of the exit's stop (a worker the UI
// thread waits for), with every line in its day file.
#include <gtest/gtest.h>

#include <windows.h>

#include "e2e/ManagedServices.h"

using namespace e2esvc;

namespace {

struct StopCase {
    const char* name;
    Installation::Programs programs;
    // Whether Mirai's program and Velmo's answer the stop keys and end by themselves.
    bool miraiAnswers;
    bool velmoAnswers;
};

Installation::Programs Programs(const wchar_t* mirai, bool throughRunFile, const wchar_t* velmo) {
    Installation::Programs p;
    p.mirai = mirai;
    p.miraiThroughRunFile = throughRunFile;
    p.velmo = velmo;
    return p;
}

const StopCase Cases[] = {
    {"TwoPrograms", Programs(L"svc_console.exe", false, L"svc_ignore.exe"), true, false},
    {"RunFileWithAProgramThatAnswers", Programs(L"svc_console.exe", true, L"svc_ignore.exe"), true, false},
    {"RunFileWithAProgramThatIgnores", Programs(L"svc_ignore.exe", true, L"svc_console.exe"), false, true},
};

std::vector<FixtureEvent> EventsOfProcess(const std::wstring& exe, uint32_t pid) {
    std::vector<FixtureEvent> own;
    for (const FixtureEvent& e : EventsOf(exe))
        if (e.Pid == pid) own.push_back(e);
    return own;
}

// The program has ended; one that answers the keys did so and ended by itself, one that does not
// saw the Ctrl+C and was ended by the stop. Under Wine a run file's interpreter reads the Y and
// Enter meant for the program it runs (seen); on Windows the interpreter waits for its program.
void ExpectStoppedByItsKeys(const std::wstring& exe, uint32_t pid, bool answers, bool throughRunFile,
                            const char* which) {
    SCOPED_TRACE(which);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(pid); }, 3000)) << "still running";
    const auto events = EventsOfProcess(exe, pid);
    if (!answers) {
        EXPECT_TRUE(HasEvent(events, L"ctrl-c ignored"));
        EXPECT_FALSE(HasEvent(events, L"exit 0"));
    } else if (throughRunFile && svctest::RunningUnderWine()) {
        EXPECT_TRUE(HasEvent(events, L"ctrl-c"));
    } else {
        EXPECT_TRUE(HasEvent(events, L"answer y"));
        EXPECT_TRUE(HasEvent(events, L"exit 0")) << "ended by its stop keys";
    }
}

// Each line of the manager's window as its text: the banner's lines as they stand, the others
// without their label and time.
std::vector<std::wstring> WindowTexts(const ManagerRun& run) {
    std::vector<std::wstring> texts;
    for (const std::wstring& line : run.LogLines()) {
        size_t after = 0;
        const bool labelled = svctest::LabelAt(line, 0, &after) != 0 && line.size() >= after + 10;
        texts.push_back(labelled ? line.substr(after + 10) : line);
    }
    return texts;
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

// A program that did not end by its keys was ended by the stop: the log says so for its service.
bool EndedByItsKeys(const std::wstring& exe, uint32_t pid) { return HasEvent(EventsOfProcess(exe, pid), L"exit 0"); }

class ConsoleEvents : public testing::TestWithParam<StopCase> {};

}  // namespace

TEST_P(ConsoleEvents, TheManagerLivesThroughEveryStopItMakes) {
    const StopCase& c = GetParam();
    Installation site((L"ctrl-" + svctest::Wide(c.name)).c_str(), c.programs);
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAllWith(started, OrderTimings));
    ManagerRun& run = *started;
    auto aliveOrSay = [&] {
        return ::testing::AssertionResult(run.Alive()) << "the manager ended, exit code 0x" << std::hex << run.ExitCode();
    };

    // 停止: the stop sequence on its worker thread.
    uint32_t mirai = StartedProgram(site.loader), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);
    run.Click(IdButtonStop);
    WaitUntil([&] { return svctest::CountEntries(ServiceEntries(run), StopLines.back()) == 1 || !run.Alive(); }, 40000);
    ASSERT_TRUE(aliveOrSay());
    const bool runFile = c.programs.miraiThroughRunFile;
    ExpectStoppedByItsKeys(site.loader, mirai, c.miraiAnswers, runFile, "Mirai, stop");
    ExpectStoppedByItsKeys(site.velmo, velmo, c.velmoAnswers, false, "Velmo, stop");
    auto entries = ServiceEntries(run);
    ASSERT_GE(entries.size(), 11u);
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + 7, entries.end()),
              svctest::StopLinesForcing(!EndedByItsKeys(site.velmo, velmo), !EndedByItsKeys(site.loader, mirai)));
    if (!runFile || !svctest::RunningUnderWine()) {
        EXPECT_EQ(!EndedByItsKeys(site.loader, mirai), !c.miraiAnswers);
        EXPECT_EQ(!EndedByItsKeys(site.velmo, velmo), !c.velmoAnswers);
    }
    const size_t stopped = entries.size();
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));

    // Started again, then 退出后台管理: the exit's stop, to its end.
    run.Click(IdButtonStart);
    WaitUntil([&] { return ServiceEntries(run).size() >= stopped + 7 || !run.Alive(); }, 30000);
    ASSERT_TRUE(aliveOrSay());
    ASSERT_EQ(ServiceEntries(run).back(), (LogEntry{1, StartDone}));
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {false, true, false, true, true, false}); }, 5000));
    mirai = StartedProgram(site.loader, 2);
    velmo = StartedProgram(site.velmo, 2);
    ASSERT_TRUE(mirai && velmo);
    const std::vector<std::wstring> shown = WindowTexts(run);
    run.ChooseExitFromTray();
    ASSERT_TRUE(run.WaitForExit(40000));
    EXPECT_EQ(run.ExitCode(), 0u);
    ExpectStoppedByItsKeys(site.loader, mirai, c.miraiAnswers, runFile, "Mirai, exit");
    ExpectStoppedByItsKeys(site.velmo, velmo, c.velmoAnswers, false, "Velmo, exit");

    // The day file holds every line the window showed, and after them the exit's stop.
    const std::vector<LogEntry> exitStop =
        svctest::StopLinesForcing(!EndedByItsKeys(site.velmo, velmo), !EndedByItsKeys(site.loader, mirai));
    const std::vector<std::wstring> dayFile = HistoryTexts(History(site.folder));
    ASSERT_EQ(dayFile.size(), shown.size() + exitStop.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(dayFile[i], shown[i]) << i;
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    ASSERT_GE(history.size(), exitStop.size());
    EXPECT_EQ(std::vector<LogEntry>(history.end() - (long)exitStop.size(), history.end()), exitStop);
}

INSTANTIATE_TEST_SUITE_P(Stops, ConsoleEvents, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

namespace {

const LogEntry CtrlRefusedNotice{3, L"！　无法接管控制台事件，停止服务时不发送 Ctrl+C"};

// True when a program this one starts while it ignores Ctrl+C is seen to take a Ctrl+C all the
// same: the platform does not pass the ignore flag on, as Windows documents it does. The probe
// ends with 1 from its Ctrl+C handler; an ignored Ctrl+C never reaches it (Wine, which passes the
// flag on, then withholds the probe's Ctrl+Break as well, and the probe runs until it is ended).
bool CtrlCReachesAChildOfAnIgnoringParent() {
    const std::wstring probe = JoinPath(BinDirectory(), L"ctrl_probe.exe");
    STARTUPINFOW si{sizeof si};
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(probe.c_str(), nullptr, nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi))
        return false;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    const bool ended = svctest::WaitForProcessEnd(process.get(), 5000);
    if (!ended) {
        TerminateProcess(process.get(), 0);
        svctest::WaitForProcessEnd(process.get(), 5000);
    }
    return ended && svctest::ExitCodeOf(process.get()) == 1;
}

// Ctrl+C ignored by this process, and so by what it starts, while it lives.
class IgnoringCtrlC {
public:
    IgnoringCtrlC() { SetConsoleCtrlHandler(nullptr, TRUE); }
    ~IgnoringCtrlC() { SetConsoleCtrlHandler(nullptr, FALSE); }
    IgnoringCtrlC(const IgnoringCtrlC&) = delete;
    IgnoringCtrlC& operator=(const IgnoringCtrlC&) = delete;
};

}  // namespace

TEST(ConsoleEventsRefused, WithoutItsHandlerTheManagerStopsWithoutCtrlCAndSaysSoOnce) {
    Installation site(L"ctrl-refused");
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAllWith(started, OrderTimings,
                                  [&] { WriteTextFile(site.folder / L"refuse-ctrl-handler", "refuse"); }));
    ManagerRun& run = *started;
    uint32_t mirai = StartedProgram(site.loader), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);

    run.Click(IdButtonStop);
    WaitUntil([&] { return svctest::CountEntries(ServiceEntries(run), StopLines.back()) == 1 || !run.Alive(); }, 40000);
    ASSERT_TRUE(run.Alive()) << "the manager ended, exit code 0x" << std::hex << run.ExitCode();
    const auto entries = ServiceEntries(run);
    ASSERT_GE(entries.size(), 7u);
    // Without Ctrl+C the fixtures never read their keys: both are ended by force.
    const std::vector<LogEntry> stop = svctest::StopLinesForcing(true, true);
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + 7, entries.end()),
              Concat({stop[0], CtrlRefusedNotice}, std::vector<LogEntry>(stop.begin() + 1, stop.end())));
    // Both ended all the same, neither by a Ctrl+C.
    EXPECT_FALSE(ProcessAlive(mirai));
    EXPECT_FALSE(ProcessAlive(velmo));
    EXPECT_FALSE(HasEvent(EventsOf(site.loader), L"ctrl-c"));
    EXPECT_FALSE(HasEvent(EventsOf(site.velmo), L"ctrl-c"));

    // Said once a run: the exit's stop goes without it.
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));
    const size_t stopped = ServiceEntries(run).size();
    run.Click(IdButtonStart);
    WaitUntil([&] { return ServiceEntries(run).size() >= stopped + 7 || !run.Alive(); }, 30000);
    ASSERT_EQ(ServiceEntries(run).back(), (LogEntry{1, StartDone}));
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {false, true, false, true, true, false}); }, 5000));
    run.ChooseExitFromTray();
    ASSERT_TRUE(run.WaitForExit(40000));
    EXPECT_EQ(run.ExitCode(), 0u);
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    EXPECT_EQ(svctest::CountEntries(history, CtrlRefusedNotice), 1u);
    EXPECT_EQ(svctest::CountEntries(history, StopLines.back()), 2u);
    EXPECT_TRUE(site.folder.Processes().empty());
}

TEST(ConsoleEventsInherited, AManagerStartedWithCtrlCIgnoredStillStopsItsServicesByCtrlC) {
    const IgnoringCtrlC ignoring;
    if (CtrlCReachesAChildOfAnIgnoringParent())
        GTEST_SKIP() << "this platform does not pass the ignore flag of Ctrl+C on to child processes";
    Installation site(L"ctrl-inherited");
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAllWith(started, OrderTimings));
    ManagerRun& run = *started;
    const uint32_t mirai = StartedProgram(site.loader), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);
    run.Click(IdButtonStop);
    ASSERT_TRUE(WaitUntil([&] { return ServiceEntries(run).size() >= 11; }, 40000));
    ExpectStoppedByItsKeys(site.loader, mirai, true, false, "Mirai");
    ExpectStoppedByItsKeys(site.velmo, velmo, true, false, "Velmo");
}
