// The stops of the manager in the build that loses its console control handlers at every attach
// and detach, as Windows does (tests/seams): each stop raises Ctrl+C in a service's console, which
// reaches every process attached to it, the manager included. The manager must live through the
// stop requested by 停止 (a worker thread) and reach the end of the exit's stop (the UI thread),
// with every line in its day file.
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
        std::wstring text = line;
        for (int level = 1; level <= 4; ++level) {
            const std::wstring label = L"[" + std::wstring(LogLevelLabel(level)) + L"] ";
            if (line.compare(0, label.size(), label) == 0 && line.size() >= label.size() + 10)
                text = line.substr(label.size() + 10);
        }
        texts.push_back(text);
    }
    return texts;
}

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class ConsoleEvents : public testing::TestWithParam<StopCase> {};

}  // namespace

TEST_P(ConsoleEvents, TheManagerLivesThroughEveryStopItMakes) {
    const StopCase& c = GetParam();
    Installation site((L"ctrl-" + svctest::Wide(c.name)).c_str(), c.programs);
    std::unique_ptr<ManagerRun> started;
    ASSERT_TRUE(site.StartAll(started, ProductAsOnWindows));
    ManagerRun& run = *started;
    auto aliveOrSay = [&] {
        return ::testing::AssertionResult(run.Alive()) << "the manager ended, exit code 0x" << std::hex << run.ExitCode();
    };

    // 停止: the stop sequence on its worker thread.
    uint32_t mirai = StartedProgram(site.loader), velmo = StartedProgram(site.velmo);
    ASSERT_TRUE(mirai && velmo);
    run.Click(IdButtonStop);
    WaitUntil([&] { return ServiceEntries(run).size() >= 11 || !run.Alive(); }, 40000);
    ASSERT_TRUE(aliveOrSay());
    auto entries = ServiceEntries(run);
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(std::vector<LogEntry>(entries.begin() + 7, entries.end()), StopLines);
    const bool runFile = c.programs.miraiThroughRunFile;
    ExpectStoppedByItsKeys(site.loader, mirai, c.miraiAnswers, runFile, "Mirai, stop");
    ExpectStoppedByItsKeys(site.velmo, velmo, c.velmoAnswers, false, "Velmo, stop");
    ASSERT_TRUE(WaitUntil([&] { return Matches(run, {true, false, false, false, false, true}); }, 5000));

    // Started again, then 退出后台管理: the exit's stop on the UI thread, to its end.
    run.Click(IdButtonStart);
    WaitUntil([&] { return ServiceEntries(run).size() >= 18 || !run.Alive(); }, 30000);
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
    const std::vector<LogEntry> history = HistoryEntries(History(site.folder));
    ASSERT_EQ(history.size(), shown.size() + StopLines.size());
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(history[i].Text, shown[i]) << i;
    EXPECT_EQ(std::vector<LogEntry>(history.begin() + (long)shown.size(), history.end()), StopLines);
}

INSTANTIATE_TEST_SUITE_P(Stops, ConsoleEvents, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });
