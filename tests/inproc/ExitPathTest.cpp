// The exit path with the real main window and work held under way from outside: what a second
// launch does meanwhile, and what the exit says when the work outlasts its wait.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>
#include <vector>

#include "app/ExitPath.h"
#include "app/ExitPathTestHooks.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "config/ConfigTestHooks.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceWork.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"
#include "support/TempDir.h"

using svctest::LogEntry;

namespace {

constexpr UINT WM_TRAY = WM_APP + 1;
const LogEntry kWorkOutlastedTheWait{3, L"！　后台任务未在限时内结束，继续停止服务"};

// The main window's end tells the message loop to end; the tests go on.
void DropQuitMessage() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

class ExitPathTest : public testing::Test {
protected:
    void SetUp() override {
        ResetConfigState();
        ResetRunState();
        SetRunDirectoryForTests(dir.Path());
        ASSERT_TRUE(CreateMainWindow());
        hwnd = MainWindowHandle();
        // The start-up worker is work too: its pass is over before the test holds its own.
        ASSERT_TRUE(WaitForServiceWork(20000));
    }
    void TearDown() override {
        if (IsWindow(hwnd)) ExitProgram();
        DropQuitMessage();
        SetExitWorkWaitForTests(0);
        SetRunDirectoryForTests(L"");
        ResetRunState();
        ResetConfigState();
    }

    TempDir dir{L"exitpath"};
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(ExitPathTest, ASecondLaunchDuringTheExitShowsNothing) {
    // Work under way keeps the exit in its wait, which dispatches messages: a second launch's
    // activation and a double-click on the icon arrive there. Sent, so each is handled when the
    // call returns.
    ASSERT_TRUE(BeginServiceWork());
    bool exitBegun = false, shownByActivation = true, shownByDoubleClick = true;
    std::thread secondLaunch([&] {
        exitBegun = WaitForSingleObject(ExitEvent(), 20000) == WAIT_OBJECT_0;
        SendMessageW(hwnd, ActivateMessage(), 0, 0);
        shownByActivation = IsWindowVisible(hwnd) != FALSE;
        SendMessageW(hwnd, WM_TRAY, 0, MAKELPARAM(WM_LBUTTONDBLCLK, 1));
        shownByDoubleClick = IsWindowVisible(hwnd) != FALSE;
        EndServiceWork();
    });
    ExitProgram();
    secondLaunch.join();
    EXPECT_TRUE(exitBegun);
    EXPECT_FALSE(shownByActivation);
    EXPECT_FALSE(shownByDoubleClick);
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(ExitPathTest, WorkThatOutlastsTheWaitIsLoggedBeforeTheStop) {
    const struct {
        const char* what;
        bool workHeld;
        std::vector<LogEntry> lines;
    } cases[] = {
        {"work still under way", true, svctest::Concat({kWorkOutlastedTheWait}, svctest::StopLines)},
        {"no work", false, svctest::StopLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!IsWindow(hwnd)) {
            ResetRunState();
            ASSERT_TRUE(CreateMainWindow());
            hwnd = MainWindowHandle();
            ASSERT_TRUE(WaitForServiceWork(20000));
        }
        SetExitWorkWaitForTests(300);
        if (c.workHeld) {
            ASSERT_TRUE(BeginServiceWork());
        }
        svctest::CapturedLog log;
        ExitProgram();
        DropQuitMessage();
        if (c.workHeld) EndServiceWork();
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_EQ(log.Entries(), c.lines);
    }
}
