#include "support/RunStateReset.h"
#include "support/SavedVariable.h"
#include <gtest/gtest.h>

#include <windows.h>

#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "services/ConsoleControl.h"
#include "services/LaunchCommand.h"
#include "services/Launcher.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "support/ServiceTestSupport.h"

using namespace svctest;

namespace {

class LaunchServiceTest : public testing::Test {
protected:
    void SetUp() override {
        ResetRunState();
        SetServiceTimings({});
    }
    void TearDown() override { ResetRunState(); }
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
    LaunchLooksWhen started([&] { return !folder.Events(L"mcl \u4E57").empty(); });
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
    const uint32_t plain = LaunchProcess(folder.Add(L"svc_ignore.exe"), std::nullopt, LaunchWindow::Hidden, L"");
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_ignore").empty(); }, 10000));
    const std::optional<DWORD> fresh = ConsoleInputModeOf(plain);
    ASSERT_TRUE(fresh);
    if (!(*fresh & ENABLE_QUICK_EDIT_MODE)) GTEST_SKIP() << "new consoles start without QuickEdit here";

    ServiceSlot slot;
    LaunchLooksWhen started([&] { return !folder.Events(L"svc_console").empty(); });
    ASSERT_TRUE(LaunchService(folder.Add(L"svc_console.exe"), slot));
    EXPECT_EQ(ConsoleInputModeOf(slot.ProcessId), (*fresh | ENABLE_EXTENDED_FLAGS) & ~DWORD(ENABLE_QUICK_EDIT_MODE));
}

TEST_F(LaunchServiceTest, FailedLaunchesLeaveNoProcessAndNoWindowAndSayWhy) {
    FixtureFolder folder;
    const struct {
        std::wstring path;
        DWORD error;  // 0: whatever the system says, as long as it says something
    } cases[] = {
        {folder / L"missing.exe", ERROR_FILE_NOT_FOUND},
        {folder / L"missing\\Mirai.exe", 0},
        {folder.Path(), 0},
        {L"", ERROR_FILE_NOT_FOUND},  // no run file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        ServiceSlot slot;
        slot.ConsoleWindow = reinterpret_cast<HWND>(0x1234);  // the stop clears it; a launch replaces it
        LaunchNotes notes;
        EXPECT_FALSE(LaunchService(c.path, slot, &notes));
        EXPECT_EQ(slot.ProcessId.load(), 0u);
        EXPECT_EQ(slot.ConsoleWindow.load(), nullptr);
        if (c.error) {
            EXPECT_EQ(notes.SystemError, c.error);
        } else {
            EXPECT_NE(notes.SystemError, 0u);
        }
        EXPECT_FALSE(notes.OutsideJob);
    }
}

TEST_F(LaunchServiceTest, AWorkingDirectoryBeyondMaxPathIsRefusedAsWindowsRefusesIt) {
    FixtureFolder folder;
    const std::wstring deep = folder / std::wstring(MAX_PATH - folder.Path().size(), L'd');
    ServiceSlot slot;
    LaunchNotes notes;
    EXPECT_FALSE(LaunchService(deep + L"\\Mirai.exe", slot, &notes));
    EXPECT_EQ(notes.SystemError, (DWORD)ERROR_DIRECTORY);
    EXPECT_EQ(LaunchProcess(folder / L"svc_quick.exe", std::nullopt, LaunchWindow::Hidden, deep), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
}

TEST_F(LaunchServiceTest, AProcessThatEndsAtOnceIsAFailureWithItsIdAndExitCode) {
    FixtureFolder folder;
    folder.Behave(L"svc_quick", L"exit_code=3");
    ServiceSlot slot;
    LaunchLooksWhen ended([&] { return !IsServiceAlive(slot); });
    LaunchNotes notes;
    EXPECT_FALSE(LaunchService(folder.Add(L"svc_quick.exe"), slot, &notes));
    EXPECT_EQ(notes.SystemError, 0u) << "created, then ended by itself: no error of the system's";
    EXPECT_EQ(notes.ExitCode, std::optional<DWORD>(3));
    EXPECT_EQ(notes.RunFile, folder / L"svc_quick.exe");
    auto events = folder.Events(L"svc_quick");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(slot.ProcessId.load(), events[0].Pid);
    EXPECT_NE(slot.ProcessId.load(), 0u);
}

TEST_F(LaunchServiceTest, LaunchProcessFallsBackToTheApplicationsDirectory) {
    FixtureFolder folder;
    std::wstring exe = folder.Add(L"svc_quick.exe");
    uint32_t pid = LaunchProcess(exe, std::nullopt, LaunchWindow::Hidden, L"");
    EXPECT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return HasEvent(folder.Events(L"svc_quick"), L"exit 1"); }, 10000));
    auto events = folder.Events(L"svc_quick");
    EXPECT_EQ(StartDirectory(events), WithoutTrailingBackslash(folder.Path()));
    EXPECT_EQ(LaunchProcess(L"", std::nullopt, LaunchWindow::Hidden, L""), 0u);
    EXPECT_EQ(LaunchProcess(folder / L"none.exe", std::nullopt, LaunchWindow::Hidden, L""), 0u);
}

TEST_F(LaunchServiceTest, RunFileStartsTheProgramItNames) {
    FixtureFolder folder(L" run&file");
    folder.Add(L"svc_console.exe");
    std::wstring run = folder.Add(L"svc_run.cmd");
    ServiceSlot slot;
    LaunchLooksWhen started([&] { return !folder.Events(L"svc_console").empty(); });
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
    std::vector<std::wstring> Run(const std::wstring& subfolder, const std::wstring& name) {
        FixtureFolder scripts(subfolder);
        std::wstring script = scripts / name;
        WriteFileText(script, L"print('hello')\r\n");
        ServiceSlot slot;
        LaunchService(script, slot);
        // py ends at once, and the interpreter with it: once that has ended, nothing more
        // reaches py, and what did has been recorded.
        UniqueHandle interpreter = OpenServiceProcess(slot);
        EXPECT_TRUE(!interpreter || WaitForProcessEnd(interpreter.get(), 10000)) << testing::PrintToString(script);
        std::vector<std::wstring> args;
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

// Folder names and file names (without extension) that hold the interpreter's special characters;
// "rec.exe INJECTED" would run the recorder a second time if any of them were taken as syntax.
const struct AwkwardName {
    const wchar_t* folder;
    const wchar_t* stem;
} kAwkwardNames[] = {
    {L"with blanks", L"my bot"},
    {L"a&rec.exe INJECTED", L"x&rec.exe INJECTED"},
    {L"caret^", L"a^^b"},
    {L"(paren)", L"bot (1)"},
    {L"%VELMO_UNDEFINED_NAME%", L"%ALSO_UNDEFINED%"},
    {L"bang!x!", L"\u4E57!y!"},
    {L"it's", L"don't"},
    {L"delims;,=", L"a;b,c=d"},
};

TEST_F(ScriptLaunch, PathReachesPyAsOneArgument) {
    std::vector<std::pair<std::wstring, std::wstring>> cases = {{L"", L"main.py"}};
    for (const AwkwardName& n : kAwkwardNames)
        cases.emplace_back(std::wstring(L" ") + n.folder, std::wstring(n.stem) + L".py");
    for (const auto& [folder, name] : cases) {
        std::vector<std::wstring> args = Run(folder, name);
        ASSERT_EQ(args.size(), 1u) << testing::PrintToString(folder + L"\\" + name);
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
    std::vector<std::wstring> args = Run(L"", L"main.PY");
    EXPECT_TRUE(args.empty()) << "main.PY is not handed to py";
}

TEST_F(ScriptLaunch, NoInterpreterNoLaunch) {
    SavedVariable keep(L"COMSPEC");
    SetEnvironmentVariableW(L"COMSPEC", nullptr);
    FixtureFolder scripts;
    WriteFileText(scripts / L"main.py", L"");
    ServiceSlot slot;
    LaunchNotes notes;
    EXPECT_FALSE(LaunchService(scripts / L"main.py", slot, &notes));
    EXPECT_EQ(slot.ProcessId.load(), 0u);
    EXPECT_EQ(notes.SystemError, (DWORD)ERROR_ENVVAR_NOT_FOUND);
    EXPECT_TRUE(pyFolder_.Events(L"py").empty());
}

// A script starts only where the interpreter would find py: in the script's folder (its current
// directory), on PATH, or in the Windows folder where the Python installer puts it. With py in
// none of them nothing is started, not even the interpreter (a recorder stands in for it).
TEST_F(LaunchServiceTest, AScriptStartsOnlyWherePyCanBeFound) {
    SavedVariable savedPath(L"PATH"), savedComspec(L"COMSPEC");
    FixtureFolder bare(L" bare"), windows(L" windows"), tools(L" tools");
    tools.Add(L"fake_py.exe", L"cmd.exe");
    struct WindowsFolder {
        explicit WindowsFolder(const std::wstring& folder) { SetWindowsFolderForTests(folder); }
        ~WindowsFolder() { SetWindowsFolderForTests(L""); }
    } seam(windows.Path());
    enum Place { Nowhere, ScriptFolder, OnPath, WindowsFolderOnly };
    for (Place place : {Nowhere, ScriptFolder, OnPath, WindowsFolderOnly}) {
        SCOPED_TRACE(place);
        FixtureFolder scripts(L" scripts"), pyHome(L" py home");
        const std::wstring script = scripts / L"main.py";
        WriteFileText(script, L"print('hello')\r\n");
        std::wstring path = bare.Path();
        if (place == ScriptFolder) scripts.Add(L"fake_py.exe", L"py.exe");
        if (place == OnPath) path += L";\"" + pyHome.Path() + L"\"";
        if (place == OnPath) pyHome.Add(L"fake_py.exe", L"py.exe");
        if (place == WindowsFolderOnly) windows.Add(L"fake_py.exe", L"py.exe");
        SetEnvironmentVariableW(L"PATH", path.c_str());
        SetEnvironmentVariableW(L"COMSPEC", (place == Nowhere ? tools / L"cmd.exe" : savedComspec.value()).c_str());

        ServiceSlot slot;
        LaunchNotes notes;
        LaunchLooksWhen ended([&] { return !IsServiceAlive(slot); });
        EXPECT_FALSE(LaunchService(script, slot, &notes)) << "py ends at once, and the interpreter with it";
        EXPECT_EQ(notes.NoPyLauncher, place == Nowhere);
        EXPECT_EQ(notes.SystemError, 0u);
        if (place == Nowhere) {
            EXPECT_EQ(slot.ProcessId.load(), 0u);
            EXPECT_FALSE(notes.ExitCode);
            EXPECT_TRUE(tools.Events(L"cmd").empty()) << "the interpreter was started";
        } else {
            EXPECT_NE(slot.ProcessId.load(), 0u);
        }
        // Where the interpreter itself finds py, py ran the script.
        const FixtureFolder& home = place == ScriptFolder ? scripts : pyHome;
        if (place == ScriptFolder || place == OnPath) {
            EXPECT_TRUE(HasEvent(home.Events(L"py"), L"arg " + script));
        }
        DeleteFileW((windows / L"py.exe").c_str());
    }
}

// Run files named as a user names them, relative to the executable's folder or in folders with
// the interpreter's special characters. Each program, batch file or script started records its
// working directory and arguments through a recorder (fake_py) in a folder on PATH.
class RunFileLaunch : public LaunchServiceTest {
protected:
    void SetUp() override {
        LaunchServiceTest::SetUp();
        tools_.Add(L"fake_py.exe", L"py.exe");
        tools_.Add(L"fake_py.exe", L"rec.exe");
        std::wstring path = tools_.Path() + L";" + savedPath_.value();
        SetEnvironmentVariableW(L"PATH", path.c_str());
        SetRunDirectoryForTests(run_.Path());
    }
    void TearDown() override {
        SetRunDirectoryForTests(L"");
        LaunchServiceTest::TearDown();
    }

    struct Recorded {
        size_t Starts = 0;
        std::wstring Directory;
        std::vector<std::wstring> Args;
    };

    // Puts the run file at folder\name under the run folder, launches it by the name given
    // (relative when asked) and returns what its recorder saw once it has ended.
    Recorded Launch(const std::wstring& folder, const std::wstring& name, bool relative) {
        CreateDirectoryW((run_ / folder).c_str(), nullptr);
        const std::wstring absolute = run_ / (folder + L"\\" + name);
        const std::wstring extension = name.substr(name.find_last_of(L'.'));
        std::wstring events;
        if (extension == L".exe") {
            CopyFileW((BinDirectory() + L"\\fake_py.exe").c_str(), absolute.c_str(), FALSE);
            events = absolute.substr(0, absolute.size() - 4) + L".events";
        } else if (extension == L".py") {
            WriteFileText(absolute, L"print('hello')\r\n");
            events = tools_ / L"py.events";
        } else {
            // %~f0: the batch file's own full path, as the interpreter was given it.
            WriteFileText(absolute, L"@rec.exe \"%~f0\"\r\n");
            events = tools_ / L"rec.events";
        }
        ServiceSlot slot;
        LaunchService(relative ? folder + L"\\" + name : absolute, slot);
        // The recorder ends at once; the launch is over when the process it started has ended.
        UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, slot.ProcessId));
        if (process) WaitForProcessEnd(process.get(), 10000);
        Recorded r;
        for (const auto& e : ReadEvents(events)) {
            if (e.Text.rfind(L"start cwd=", 0) == 0) {
                ++r.Starts;
                r.Directory = e.Text.substr(10);
            } else if (e.Text.rfind(L"arg ", 0) == 0) {
                r.Args.push_back(e.Text.substr(4));
            }
        }
        DeleteFileW(events.c_str());
        return r;
    }

    void ExpectStarted(const std::wstring& folder, const std::wstring& name, bool relative, bool checkArgs = true) {
        SCOPED_TRACE(testing::PrintToString(folder + L"\\" + name));
        const std::wstring absolute = run_ / (folder + L"\\" + name);
        Recorded r = Launch(folder, name, relative);
        EXPECT_EQ(r.Starts, 1u) << "the run file and nothing else";
        EXPECT_EQ(r.Directory, run_ / folder);
        const bool program = name.size() > 4 && name.compare(name.size() - 4, 4, L".exe") == 0;
        if (checkArgs) {
            EXPECT_EQ(r.Args, program ? std::vector<std::wstring>{} : std::vector<std::wstring>{absolute});
        }
    }

    SavedVariable savedPath_{L"PATH"};
    FixtureFolder tools_{L" tools"};
    FixtureFolder run_{L" run"};
};

TEST_F(RunFileLaunch, ARelativeRunFileThatCannotStartIsNamedByItsFullPath) {
    CreateDirectoryW((run_ / L"m").c_str(), nullptr);
    ServiceSlot slot;
    LaunchNotes notes;
    EXPECT_FALSE(LaunchService(L"m\\missing.exe", slot, &notes));
    EXPECT_EQ(notes.SystemError, (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(notes.RunFile, run_ / L"m\\missing.exe");
}

TEST_F(RunFileLaunch, RelativeRunFilesStartFromTheExecutablesFolderByTheirFullPath) {
    ExpectStarted(L"m", L"mcl.cmd", true);
    ExpectStarted(L"m", L"start.bat", true);
    ExpectStarted(L"v", L"main.py", true);
    ExpectStarted(L"v", L"velmo.exe", true);
}

TEST_F(RunFileLaunch, BatchFilesInFoldersWithSpecialCharactersStartThemselvesOnly) {
    bool bat = false;
    for (const AwkwardName& n : kAwkwardNames) {
        // Inside the recording batch file Wine's cmd expands the %NAME%s of %~f0's value again,
        // to nothing when undefined; Windows does not. The file started all the same.
        const bool names = wcschr(n.folder, L'%') != nullptr;
        // Both extensions, in any letter case, by turns.
        ExpectStarted(n.folder, n.stem + std::wstring(bat ? L".Bat" : L".cmd"), false, !(names && RunningUnderWine()));
        bat = !bat;
    }
}

TEST_F(RunFileLaunch, DefinedVariableNamesInABatchFilesPathStayText) {
    // As for scripts: Wine's cmd expands a %NAME% inside a variable's value again; Windows does not.
    if (RunningUnderWine()) GTEST_SKIP() << "Wine's cmd expands variables inside a variable's value again";
    ExpectStarted(L"%PATH%", L"%COMSPEC%.cmd", false);
}

namespace {

// The user's AutoRun commands of the command interpreter (HKCU), set for a test and put back.
class AutoRunCommands {
public:
    explicit AutoRunCommands(const std::wstring& commands) {
        RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Command Processor", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
        DWORD type = 0, size = 0;
        had_ = RegQueryValueExW(key_, L"AutoRun", nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
        if (had_) {
            before_.resize(size / sizeof(wchar_t) + 1);
            RegQueryValueExW(key_, L"AutoRun", nullptr, &type, reinterpret_cast<BYTE*>(before_.data()), &size);
            beforeType_ = type;
            beforeSize_ = size;
        }
        RegSetValueExW(key_, L"AutoRun", 0, REG_SZ, reinterpret_cast<const BYTE*>(commands.c_str()),
                       DWORD((commands.size() + 1) * sizeof(wchar_t)));
    }
    ~AutoRunCommands() {
        if (had_)
            RegSetValueExW(key_, L"AutoRun", 0, beforeType_, reinterpret_cast<const BYTE*>(before_.data()), beforeSize_);
        else
            RegDeleteValueW(key_, L"AutoRun");
        RegCloseKey(key_);
    }
    AutoRunCommands(const AutoRunCommands&) = delete;
    AutoRunCommands& operator=(const AutoRunCommands&) = delete;

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    std::wstring before_;
    DWORD beforeType_ = REG_SZ, beforeSize_ = 0;
};

}  // namespace

TEST_F(RunFileLaunch, TheUsersAutoRunCommandsDoNotRunBeforeTheService) {
    const std::wstring marker = run_ / L"autorun.ran";
    AutoRunCommands autoRun(L"echo ran>\"" + marker + L"\"");
    // An interpreter started without /d shows whether this system runs AutoRun commands at all.
    std::wstring line = L"\"" + CommandInterpreterPath() + L"\" /c exit";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION created{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, run_.Path().c_str(), &startup,
                               &created));
    UniqueHandle plain(created.hProcess), plainThread(created.hThread);
    ASSERT_TRUE(WaitForProcessEnd(plain.get(), 10000));
    // Wine 8's cmd runs none.
    if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system's command interpreter runs no AutoRun commands";
    DeleteFileW(marker.c_str());
    ExpectStarted(L"m", L"mcl.cmd", false);
    ExpectStarted(L"v", L"main.py", false);
    EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "the AutoRun commands ran";
}
