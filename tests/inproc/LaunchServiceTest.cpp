#include "support/SavedVariable.h"
#include <gtest/gtest.h>

#include <windows.h>

#include "services/ConsoleControl.h"
#include "services/Launcher.h"
#include "services/ProcessTree.h"
#include "services/ServiceState.h"
#include "services/ServiceTimings.h"
#include "services/Services.h"
#include "support/ServiceTestSupport.h"

using namespace svctest;

namespace {

class LaunchServiceTest : public testing::Test {
protected:
    void SetUp() override {
        ResetServiceState();
        SetServiceTimings({});
    }
    void TearDown() override { ResetServiceState(); }
};


// The directory the fixture says it started in, from its "start cwd=" event.
std::wstring StartDirectory(const std::vector<FixtureEvent>& events) {
    for (const auto& e : events)
        if (e.Text.rfind(L"start cwd=", 0) == 0) return e.Text.substr(10);
    return L"<none>";
}

// The input mode of processId's console, read by attaching to it.
std::optional<DWORD> ConsoleInputModeOf(uint32_t processId) {
    std::lock_guard<std::mutex> lock(ConsoleAttachLock());
    if (!AttachConsole(processId)) return std::nullopt;
    std::optional<DWORD> mode;
    {
        UniqueFile input(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        DWORD value = 0;
        if (input && GetConsoleMode(input.get(), &value)) mode = value;
    }
    FreeConsole();
    return mode;
}

std::wstring WithoutTrailingBackslash(std::wstring dir) {
    if (dir.size() > 3 && dir.back() == L'\\') dir.pop_back();
    return dir;
}

}  // namespace

TEST_F(LaunchServiceTest, StartsHiddenInTheRunFilesDirectoryEvenWithAwkwardNames) {
    // 乗 (81 5C in code page 936), a blank and cmd's special characters in the folder's name.
    FixtureFolder folder(L" \u4E57 &^(x)");
    std::wstring exe = folder.Add(L"svc_console.exe", L"mcl \u4E57.exe");
    ServiceSlot slot;
    const ULONGLONG before = GetTickCount64();
    ASSERT_TRUE(LaunchService(exe, slot));
    EXPECT_GE(GetTickCount64() - before, 890u) << "the launch waits 900 ms for the console";

    auto events = folder.Events(L"mcl \u4E57");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].Pid, slot.ProcessId.load());
    EXPECT_EQ(StartDirectory(events), WithoutTrailingBackslash(folder.Path()));
    EXPECT_TRUE(IsProcessAlive(slot.ProcessId));
    ASSERT_NE(slot.ConsoleWindow.load(), nullptr);
    EXPECT_FALSE(IsWindowVisible(slot.ConsoleWindow));
    // Known by its identity, and running in the slot's job.
    EXPECT_EQ(ProcessCreationTime(slot.ProcessId), std::optional<uint64_t>(slot.CreationTime.load()));
    // Full query access: Wine answers IsProcessInJob only with that.
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, slot.ProcessId));
    BOOL inJob = FALSE;
    ASSERT_TRUE(slot.Job);
    EXPECT_TRUE(IsProcessInJob(process.get(), slot.Job.get(), &inJob)) << GetLastError();
    EXPECT_TRUE(inJob);
}

TEST_F(LaunchServiceTest, TheConsoleLosesQuickEditAndKeepsItsOtherModes) {
    FixtureFolder folder;
    // A console as a plain launch leaves it.
    const uint32_t plain = LaunchProcess(folder.Add(L"svc_ignore.exe"), std::nullopt, 1, false, L"");
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_ignore").empty(); }, 10000));
    const std::optional<DWORD> fresh = ConsoleInputModeOf(plain);
    ASSERT_TRUE(fresh);
    if (!(*fresh & ENABLE_QUICK_EDIT_MODE)) GTEST_SKIP() << "new consoles start without QuickEdit here";

    ServiceSlot slot;
    ASSERT_TRUE(LaunchService(folder.Add(L"svc_console.exe"), slot));
    EXPECT_EQ(ConsoleInputModeOf(slot.ProcessId), (*fresh | ENABLE_EXTENDED_FLAGS) & ~DWORD(ENABLE_QUICK_EDIT_MODE));
}

TEST_F(LaunchServiceTest, FailedLaunchesLeaveNoProcessAndNoWindow) {
    FixtureFolder folder;
    const std::wstring cases[] = {folder / L"missing.exe", folder.Path(), L""};
    for (const auto& path : cases) {
        ServiceSlot slot;
        slot.ConsoleWindow = reinterpret_cast<HWND>(0x1234);  // the stop clears it; a launch replaces it
        EXPECT_FALSE(LaunchService(path, slot)) << testing::PrintToString(path);
        EXPECT_EQ(slot.ProcessId.load(), 0u) << testing::PrintToString(path);
        EXPECT_EQ(slot.ConsoleWindow.load(), nullptr) << testing::PrintToString(path);
    }
}

TEST_F(LaunchServiceTest, AProcessThatEndsAtOnceIsAFailureWithItsId) {
    FixtureFolder folder;
    ServiceSlot slot;
    EXPECT_FALSE(LaunchService(folder.Add(L"svc_quick.exe"), slot));
    auto events = folder.Events(L"svc_quick");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(slot.ProcessId.load(), events[0].Pid);
    EXPECT_NE(slot.ProcessId.load(), 0u);
}

TEST_F(LaunchServiceTest, LaunchProcessFallsBackToTheApplicationsDirectory) {
    FixtureFolder folder;
    std::wstring exe = folder.Add(L"svc_quick.exe");
    uint32_t pid = LaunchProcess(exe, std::nullopt, 1, true, L"");
    EXPECT_NE(pid, 0u);
    // waitForExit: the process has ended when the call returns.
    auto events = folder.Events(L"svc_quick");
    EXPECT_TRUE(HasEvent(events, L"exit 1"));
    EXPECT_EQ(StartDirectory(events), WithoutTrailingBackslash(folder.Path()));
    EXPECT_EQ(LaunchProcess(L"", std::nullopt, 1, false, L""), 0u);
    EXPECT_EQ(LaunchProcess(folder / L"none.exe", std::nullopt, 1, false, L""), 0u);
}

TEST_F(LaunchServiceTest, RunFileStartsTheProgramItNames) {
    FixtureFolder folder(L" run&file");
    folder.Add(L"svc_console.exe");
    std::wstring run = folder.Add(L"svc_run.cmd");
    ServiceSlot slot;
    ASSERT_TRUE(LaunchService(run, slot));
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
    auto events = folder.Events(L"svc_console");
    EXPECT_NE(events[0].Pid, slot.ProcessId.load()) << "the slot follows the interpreter";
    EXPECT_EQ(StartDirectory(events), WithoutTrailingBackslash(folder.Path()));
    ASSERT_NE(slot.ConsoleWindow.load(), nullptr);
    EXPECT_FALSE(IsWindowVisible(slot.ConsoleWindow));
}

// The ".py" rule: the script reaches py as one argument, whatever its path holds.
class ScriptLaunch : public LaunchServiceTest {
protected:
    void SetUp() override {
        LaunchServiceTest::SetUp();
        pyFolder_.Add(L"fake_py.exe", L"py.exe");
        std::wstring path = pyFolder_.Path() + L";" + savedPath_.value();
        SetEnvironmentVariableW(L"PATH", path.c_str());
    }

    // Launches the script at directory\name and returns the arguments py was given.
    std::vector<std::wstring> Run(const std::wstring& subfolder, const std::wstring& name, bool expectPy = true) {
        FixtureFolder scripts(subfolder);
        std::wstring script = scripts / name;
        WriteFileText(script, L"print('hello')\r\n");
        ServiceSlot slot;
        bool alive = LaunchService(script, slot);
        // py ends at once, so the interpreter has ended too by the end of the launch.
        EXPECT_FALSE(alive);
        std::vector<std::wstring> args;
        WaitUntil([&] { return HasEvent(pyFolder_.Events(L"py"), L"exit 0"); }, expectPy ? 5000 : 1000);
        auto events = pyFolder_.Events(L"py");
        for (const auto& e : events) {
            if (e.Text.rfind(L"arg ", 0) == 0) args.push_back(e.Text.substr(4));
        }
        if (!events.empty()) {
            EXPECT_EQ(StartDirectory(events), WithoutTrailingBackslash(scripts.Path()));
        }
        DeleteFileW((pyFolder_ / L"py.events").c_str());
        lastScript_ = script;
        return args;
    }

    SavedVariable savedPath_{L"PATH"};
    FixtureFolder pyFolder_{L" py"};
    std::wstring lastScript_;
};

TEST_F(ScriptLaunch, PathReachesPyAsOneArgument) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
    } cases[] = {
        {L"", L"main.py"},
        {L" with blanks", L"my bot.py"},
        {L" a&b", L"x&echo INJECTED.py"},
        {L" caret^", L"a^^b.py"},
        {L" (paren)", L"bot (1).py"},
        {L" %VELMO_UNDEFINED_NAME%", L"%ALSO_UNDEFINED%.py"},
        {L" bang!x!", L"\u4E57!y!.py"},
        {L" delims;,=", L"a;b,c=d.py"},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> args = Run(c.folder, c.name);
        ASSERT_EQ(args.size(), 1u) << testing::PrintToString(std::wstring(c.folder) + L"\\" + c.name);
        EXPECT_EQ(args[0], lastScript_);
    }
}

TEST_F(ScriptLaunch, DefinedVariableNamesInThePathStayText) {
    // Windows' cmd replaces %VELMO_PY_SCRIPT% once and leaves a %NAME% in its value alone;
    // Wine 8's cmd expands such a name again, which no form of command line prevents there.
    if (RunningUnderWine()) GTEST_SKIP() << "Wine's cmd expands variables inside a variable's value again";
    std::vector<std::wstring> args = Run(L" %PATH%", L"%COMSPEC%.py");
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0], lastScript_);
}

TEST_F(ScriptLaunch, OnlyALowerCaseExtensionCounts) {
    std::vector<std::wstring> args = Run(L"", L"main.PY", false);
    EXPECT_TRUE(args.empty()) << "main.PY is not handed to py";
}

TEST_F(ScriptLaunch, NoInterpreterNoLaunch) {
    SavedVariable keep(L"COMSPEC");
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
    FixtureFolder scripts;
    WriteFileText(scripts / L"main.py", L"");
    ServiceSlot slot;
    EXPECT_FALSE(LaunchService(scripts / L"main.py", slot));
    EXPECT_EQ(slot.ProcessId.load(), 0u);
    EXPECT_TRUE(pyFolder_.Events(L"py").empty());
}
