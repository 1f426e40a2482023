#include <gtest/gtest.h>

#include "support/WindowWalk.h"

#include <windows.h>

#include "services/ConsoleControl.h"
#include "services/Launcher.h"
#include "services/Probes.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"

using namespace svctest;

namespace {

class Probes : public testing::Test {
protected:
    void SetUp() override {
        ResetRunState();
        SetServiceTimings({});
    }
    void TearDown() override { ResetRunState(); }
};

HWND FirstWindowOf(uint32_t pid) {
    HWND found = nullptr;
    ForEachTopLevelWindow([&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != pid) return true;
        found = w;
        return false;
    });
    return found;
}

}  // namespace

TEST_F(Probes, ProcessAliveForLiveIdsOnly) {
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_TRUE(IsProcessAlive(GetCurrentProcessId()));

    FixtureFolder folder;
    StartedProcess quick = StartProcess(folder.Add(L"svc_quick.exe"));
    ASSERT_NE(quick.Pid, 0u);
    ASSERT_TRUE(WaitForProcessEnd(quick.Handle.get(), 10000));
    // Windows keeps an ended process in the list while a handle to it is open.
    quick.Handle.reset();
    EXPECT_FALSE(IsProcessAlive(quick.Pid));

    StartedProcess running = StartProcess(folder.Add(L"svc_ignore.exe"));
    ASSERT_NE(running.Pid, 0u);
    EXPECT_TRUE(IsProcessAlive(running.Pid));
}

TEST_F(Probes, NoWindowForNoProcessOrAProcessWithoutWindows) {
    EXPECT_EQ(FindProcessWindow(0), nullptr);

    // Without a console of its own a console program has no window at all.
    FixtureFolder folder;
    StartedProcess detached = StartProcess(folder.Add(L"svc_ignore.exe"), DETACHED_PROCESS);
    ASSERT_NE(detached.Pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_ignore").empty(); }, 10000));
    EXPECT_EQ(FindProcessWindow(detached.Pid), nullptr);
}

TEST_F(Probes, WindowOfAProcessIsTheRootOwnerOfTheFirstOneMet) {
    FixtureFolder folder;
    StartedProcess gui = StartProcess(folder.Add(L"win_owner.exe"), 0, false);
    ASSERT_NE(gui.Pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return PidOfEvent(folder.Events(L"win_owner"), L"windows ") != 0; }, 10000));
    unsigned long long owner = 0, owned = 0;
    for (const auto& e : folder.Events(L"win_owner"))
        if (e.Text.rfind(L"windows ", 0) == 0) swscanf(e.Text.c_str(), L"windows owner=%llx owned=%llx", &owner, &owned);
    const HWND ownerWindow = (HWND)(ULONG_PTR)owner;
    ASSERT_TRUE(IsWindow(ownerWindow));
    ASSERT_EQ(GetWindow((HWND)(ULONG_PTR)owned, GW_OWNER), ownerWindow);

    // The rule matters only when the first window met is not the root itself. An owned window
    // stays above its owner, but Wine may still be settling the order when the fixture reports
    // (the owner's activation arrives from the X server later): the owned one is put on top
    // until the order holds.
    const HWND ownedWindow = (HWND)(ULONG_PTR)owned;
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (FirstWindowOf(gui.Pid) == ownedWindow) return true;
            SetWindowPos(ownedWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return false;
        },
        10000));
    EXPECT_EQ(FindProcessWindow(gui.Pid), ownerWindow);
}

TEST_F(Probes, ConsoleProgramsWindowIsItsConsole) {
    FixtureFolder folder;
    uint32_t pid = LaunchProcess(folder.Add(L"svc_console.exe"), std::nullopt, LaunchWindow::Hidden, L"");
    ASSERT_NE(pid, 0u);
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_console").empty(); }, 10000));
    HWND console = FindProcessWindow(pid);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console, ConsoleWindowOfProcess(pid));
    EXPECT_FALSE(IsWindowVisible(console)) << "started hidden";
    // It belongs to no other service of ours: a second console program has a window of its own.
    uint32_t other = LaunchProcess(folder.Add(L"svc_ignore.exe"), std::nullopt, LaunchWindow::Hidden, L"");
    ASSERT_TRUE(WaitUntil([&] { return !folder.Events(L"svc_ignore").empty(); }, 10000));
    HWND otherConsole = FindProcessWindow(other);
    EXPECT_NE(otherConsole, nullptr);
    EXPECT_NE(otherConsole, console);
}

TEST_F(Probes, AProgramWithAWindowOfItsOwnIsShownByItsConsole) {
    FixtureFolder folder;
    ServiceSlot& slot = Slot(MiraiService);
    ASSERT_TRUE(LaunchService(folder.Add(L"svc_window.exe"), slot));
    ASSERT_TRUE(WaitUntil([&] { return CountEvents(folder.Events(L"svc_window"), L"start") > 0; }, 10000));
    unsigned long long own = 0;
    for (const auto& e : folder.Events(L"svc_window"))
        if (e.Text.rfind(L"window ", 0) == 0) swscanf(e.Text.c_str(), L"window %llx", &own);
    const HWND ownWindow = (HWND)(ULONG_PTR)own;
    ASSERT_TRUE(IsWindow(ownWindow));
    ASSERT_FALSE(IsWindowVisible(ownWindow));
    const HWND console = ConsoleWindowOfProcess(slot.ProcessId);
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console, ownWindow);

    // Its window is its console. The launch looked after its settle time, perhaps before the
    // program had made its own window; a look now meets that window for certain.
    slot.ConsoleWindow = FindProcessWindow(slot.ProcessId);
    EXPECT_EQ(slot.ConsoleWindow.load(), console);
    ToggleConsoleWindow(MiraiService);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(console) != FALSE; }, 5000));
    ASSERT_TRUE(WaitForWindowRequests(ownWindow, 5000));
    EXPECT_FALSE(IsWindowVisible(ownWindow)) << "its own window stays hidden";
}

TEST_F(Probes, ToggleShowsAndActivatesThenHides) {
    FixtureFolder folder;
    ServiceSlot& slot = Slot(MiraiService);
    LaunchLooksWhen started([&] { return !folder.Events(L"svc_console").empty(); });
    ASSERT_TRUE(LaunchService(folder.Add(L"svc_console.exe"), slot));
    const HWND console = slot.ConsoleWindow;
    ASSERT_NE(console, nullptr);
    ASSERT_FALSE(IsWindowVisible(console));

    ToggleConsoleWindow(MiraiService);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(console) != FALSE; }, 5000));
    if (ForegroundOnRequest()) {
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == console; }, 5000));
    }

    ToggleConsoleWindow(MiraiService);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(console) == FALSE; }, 5000));
}

TEST_F(Probes, WhileExitingAToggleShowsNothingAndTheExitsHideHides) {
    FixtureFolder folder;
    ServiceSlot& slot = Slot(VelmoService);
    LaunchLooksWhen started([&] { return !folder.Events(L"svc_console").empty(); });
    ASSERT_TRUE(LaunchService(folder.Add(L"svc_console.exe"), slot));
    const HWND console = slot.ConsoleWindow;
    ASSERT_NE(console, nullptr);
    Exiting = 1;
    ToggleConsoleWindow(VelmoService);  // hidden stays hidden
    ASSERT_TRUE(WaitForWindowRequests(console, 5000));
    EXPECT_FALSE(IsWindowVisible(console));

    ShowWindow(console, SW_SHOWNORMAL);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(console) != FALSE; }, 5000));
    HideConsoleWindow(VelmoService);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(console) == FALSE; }, 5000));
}

TEST_F(Probes, ToggleAndHideDoNothingWithoutALiveServiceOrItsWindow) {
    FixtureFolder folder;
    StartedProcess other = StartProcess(folder.Add(L"win_owner.exe"), 0, false);
    ASSERT_TRUE(WaitUntil([&] { return PidOfEvent(folder.Events(L"win_owner"), L"windows ") != 0; }, 10000));
    HWND visible = FindProcessWindow(other.Pid);
    ASSERT_TRUE(IsWindowVisible(visible));

    ServiceSlot& slot = Slot(MiraiService);
    // A window that is no service's: dead id, then no id, then a live id with no window found.
    slot.ConsoleWindow = visible;
    slot.ProcessId = 0;
    ToggleConsoleWindow(MiraiService);
    HideConsoleWindow(MiraiService);
    RecordService(slot, GetCurrentProcessId());
    slot.ConsoleWindow = nullptr;
    ToggleConsoleWindow(MiraiService);
    HideConsoleWindow(MiraiService);
    ASSERT_TRUE(WaitForWindowRequests(visible, 5000));
    EXPECT_TRUE(IsWindowVisible(visible));
}
