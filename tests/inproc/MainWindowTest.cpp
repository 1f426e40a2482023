#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>
#include <commctrl.h>
#include <cstdio>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "app/ApplySettings.h"
#include "app/ExitPath.h"
#include "app/CloudPage.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/MainMenu.h"
#include "app/TrayEvents.h"
#include "base/DcOwners.h"
#include "base/SystemMessage.h"
#include "base/Text.h"
#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "config/DataFolders.h"
#include "inproc/FormControls.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "log/LogHistory.h"
#include "log/LogTestHooks.h"
#include "log/LogWordBreak.h"
#include "inproc/ShellOpenStandIn.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceTimings.h"
#include "support/ClipboardTurn.h"
#include "support/ImageSize.h"
#include "support/RunStateReset.h"
#include "support/SavedVariable.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"
#include "support/TempDir.h"
#include "support/TrayIconProbe.h"
#include "support/WaitUntil.h"
#include "support/WindowWalk.h"
#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/PopupMenu.h"
#include "ui/TrayIcon.h"
#include "ui/TrayIconTestHooks.h"

using uitest::NamedControl;

namespace {

constexpr UINT WM_TRAY = WM_APP + 1;

void Pump(int ms) { PumpingWait(ms); }

// A tray event as a version-4 shell sends it: the event and the icon's id, the anchor in wParam.
void Tray(HWND hwnd, UINT event, POINT anchor = {600, 400}) {
    SendMessageW(hwnd, WM_TRAY, MAKEWPARAM(anchor.x, anchor.y), MAKELPARAM(event, 1));
}

std::wstring WindowText(HWND w) {
    wchar_t text[4096] = L"";
    GetWindowTextW(w, text, 4096);
    return text;
}

// What a popup menu showed: its items' captions ("-" for separators) and which were disabled.
struct ShownMenu {
    std::vector<std::wstring> items;
    std::vector<bool> disabled;
    RECT rect{};
    bool opened = false;  // its menu loop was entered
};

// Runs trigger (which opens a popup menu on this thread), records the menu when it shows, then
// either closes it or chooses its last item. Another test program taking the foreground cancels
// an open menu, seen or not; such a menu is opened again, until chosen() holds when given. A menu
// whose loop never ran was never opened.
ShownMenu shown;  // what the timer saw
bool choose;
int menuLoops;  // messages a menu's modal loop on this thread looked at
void CALLBACK LookAtOpenMenu(HWND, UINT, UINT_PTR, DWORD);

// The menus are tracked without notifications; the message filter still sees their loop.
LRESULT CALLBACK CountMenuLoops(int code, WPARAM wp, LPARAM lp) {
    if (code == MSGF_MENU) ++menuLoops;
    return CallNextHookEx(nullptr, code, wp, lp);
}

ShownMenu CaptureMenu(const std::function<void()>& trigger, bool chooseLast = false,
                      const std::function<bool()>& chosen = nullptr) {
    HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, CountMenuLoops, nullptr, GetCurrentThreadId());
    for (int attempt = 0; attempt < 5; ++attempt) {
        shown = ShownMenu();
        choose = chooseLast;
        menuLoops = 0;
        UINT_PTR timer = SetTimer(nullptr, 0, 30, LookAtOpenMenu);
        trigger();
        KillTimer(nullptr, timer);
        shown.opened = menuLoops > 0;
        if (!shown.opened) break;
        if (chosen ? chosen() : !shown.items.empty()) break;
    }
    UnhookWindowsHookEx(hook);
    return shown;
}

void CALLBACK LookAtOpenMenu(HWND, UINT, UINT_PTR, DWORD) {
    // Other test programs may have menus open at the same moment: only this process's counts.
    HWND menuWindow = nullptr;
    ForEachTopLevelWindow([&](HWND w) {
        wchar_t cls[16] = L"";
        GetClassNameW(w, cls, 16);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (wcscmp(cls, L"#32768") == 0 && pid == GetCurrentProcessId() && IsWindowVisible(w)) menuWindow = w;
        return menuWindow == nullptr;
    });
    if (!menuWindow || !IsWindowVisible(menuWindow) || !shown.items.empty()) return;
    GetWindowRect(menuWindow, &shown.rect);
    auto menu = reinterpret_cast<HMENU>(SendMessageW(menuWindow, MN_GETHMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = L"";
        MENUITEMINFOW info{sizeof info, MIIM_FTYPE | MIIM_STATE | MIIM_STRING};
        info.dwTypeData = text;
        info.cch = 256;
        GetMenuItemInfoW(menu, (UINT)i, TRUE, &info);
        shown.items.push_back((info.fType & MFT_SEPARATOR) ? L"-" : text);
        shown.disabled.push_back((info.fState & MFS_DISABLED) != 0);
    }
    if (choose) {
        PostMessageW(menuWindow, WM_KEYDOWN, VK_UP, 0);
        PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
    } else {
        EndMenu();
    }
}

// The balloons the notification area accepted, as they were handed over, recorded in front of
// the real shell while the recorder lives.
struct Balloon {
    std::wstring title, text;
    int iconKind = 0;
    UINT timeoutMs = 0;
};
class BalloonRecorder {
public:
    BalloonRecorder() {
        SetTrayShellCallForTests([this](DWORD message, NOTIFYICONDATAW* data) {
            BOOL result = Shell_NotifyIconW(message, data);
            if (result && message == NIM_MODIFY && (data->uFlags & NIF_INFO))
                last_ = Balloon{data->szInfoTitle, data->szInfo, (int)data->dwInfoFlags, data->uTimeout};
            return result;
        });
    }
    ~BalloonRecorder() { SetTrayShellCallForTests(nullptr); }
    const Balloon& Last() const { return last_; }

private:
    Balloon last_;
};

// The shell draws balloons in a tooltip window of its own process; its text cannot be read from
// here, so the test looks for the window and for what was handed to the shell.
bool ShellShowsABalloon() {
    bool found = false;
    ForEachTopLevelWindow([&](HWND w) {
        wchar_t cls[64] = L"";
        GetClassNameW(w, cls, 64);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        found = wcscmp(cls, L"tooltips_class32") == 0 && IsWindowVisible(w) && pid != GetCurrentProcessId();
        return !found;
    });
    return found;
}

// A key as the keyboard delivers it to the focused control, through the program's own loop.
void PressKey(WPARAM key) {
    HWND focus = GetFocus();
    MSG down{focus, WM_KEYDOWN, key, 1}, up{focus, WM_KEYUP, key, (LPARAM)0xC0000001};
    DispatchUiMessage(down);
    DispatchUiMessage(up);
}

// The same with Ctrl held down.
void PressCtrlKey(WPARAM key) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    PressKey(key);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

// Where the keyboard focus of the window is. Tests run side by side and another one's window
// may take the activation: the window is then activated again, which gives the focus back to
// where it was.
HWND FocusIn(HWND window) {
    HWND focus = nullptr;
    WaitUntil(
        [&] {
            if (GetActiveWindow() != window) {
                SetForegroundWindow(window);
                return false;
            }
            focus = GetFocus();
            return true;
        },
        5000);
    return focus;
}

bool UsableControlOf(HWND window, HWND control) {
    return control && GetParent(control) == window && IsWindowEnabled(control) && IsWindowVisible(control);
}

bool EmptyTheClipboard() {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    CloseClipboard();
    return true;
}

std::wstring ClipboardText() {
    if (!OpenClipboard(nullptr)) return L"";
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    return text;
}

// Ctrl+A and Ctrl+C in the box until the clipboard holds `expected`: pressed again while another
// program (Wine's clipboard manager, say) holds the clipboard, and only while the box has the
// focus, which another test's window may take with the activation in between.
std::wstring CopyAllWithKeys(HWND window, HWND box, const std::wstring& expected) {
    std::wstring copied;
    const char* lastTry = "never tried";
    const bool done = WaitUntil(
        [&] {
            if (FocusIn(window) != box) return lastTry = "the focus was elsewhere", false;
            PressCtrlKey('A');
            PressCtrlKey('C');
            copied = ClipboardText();
            lastTry = "the clipboard held other text or none";
            return copied.find(expected) != std::wstring::npos;
        },
        10000);
    EXPECT_TRUE(done) << "last try: " << lastTry << "; the clipboard held: " << copied;
    return copied;
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetConfigState();
        ResetRunState();
        SetRunDirectoryForTests(dir.Path());
        ASSERT_TRUE(CreateMainWindow());
        hwnd = MainWindowHandle();
        // The start-up worker's pass over the controls ends with the settings line and, no run
        // file being set, the line asking for the Velmo one.
        ASSERT_TRUE(WaitUntil([] { return WindowText(LogBox()).find(L"中选择 Velmo 运行文件") != std::wstring::npos; }, 10000));
    }
    void TearDown() override {
        if (IsWindow(hwnd)) ExitProgram();
        Pump(50);
        SetRunDirectoryForTests(L"");
    }
    HWND Item(int id) { return GetDlgItem(hwnd, id); }
    // The window moved to a monitor of another DPI, with the size Windows suggests there.
    void ChangeDpi(UINT dpi) {
        RECT r;
        GetWindowRect(hwnd, &r);
        RECT suggested{r.left, r.top, r.left + ScaleForDpi(390, dpi), r.top + ScaleForDpi(512, dpi)};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    TempDir dir{L"mainwindow"};
    HWND hwnd = nullptr;
};

}  // namespace

TEST_F(MainWindowTest, LaysOutTheFormCentredWithItsControls) {
    EXPECT_EQ(WindowText(hwnd), L"Velmo-Bot 后台服务管理");
    UINT dpi = MainForm()->Dpi();
    RECT r;
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, MulDiv(390, dpi, 96));
    EXPECT_EQ(r.bottom - r.top, MulDiv(512, dpi, 96));
    // Centred as made, 534 high, and shortened to 512 in place.
    MONITORINFO mi{sizeof mi};
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
    EXPECT_EQ(r.left, mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - MulDiv(390, dpi, 96)) / 2);
    EXPECT_EQ(r.top, mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - MulDiv(534, dpi, 96)) / 2);
    EXPECT_EQ(IconSize(ShownIcon(hwnd, true)).cx, MulDiv(32, dpi, 96));
    EXPECT_EQ(IconSize(ShownIcon(hwnd, false)).cx, MulDiv(16, dpi, 96));
    LONG style = GetWindowLongW(hwnd, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(IsWindowVisible(hwnd));

    const struct {
        int id;
        int x, y, w, h;
        const wchar_t* caption;
    } layout[] = {
        {IdButtonStart, 16, 16, 72, 32, L"启动"},        {IdButtonStop, 104, 16, 72, 32, L"停止"},
        {IdButtonCloud, 192, 16, 88, 32, L"云管理"},     {IdButtonMirai, 16, 64, 160, 32, L"显示 Mirai"},
        {IdButtonVelmo, 192, 64, 176, 32, L"显示 Velmo"}, {IdButtonSettings, 296, 16, 72, 32, L"设置"},
        {IdLogBox, 16, 112, 352, 352, nullptr},
    };
    for (const auto& c : layout) {
        RECT cr;
        GetWindowRect(Item(c.id), &cr);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&cr), 2);
        EXPECT_EQ(cr.left, MulDiv(c.x, dpi, 96)) << c.id;
        EXPECT_EQ(cr.top, MulDiv(c.y, dpi, 96)) << c.id;
        EXPECT_EQ(cr.right - cr.left, MulDiv(c.w, dpi, 96)) << c.id;
        EXPECT_EQ(cr.bottom - cr.top, MulDiv(c.h, dpi, 96)) << c.id;
        if (c.caption) {
            EXPECT_EQ(WindowText(Item(c.id)), c.caption);
        }
    }
    EXPECT_EQ(NamedControl(MainForm(), L"按钮Mirai").Tag(), L" Mirai");
    EXPECT_EQ(NamedControl(MainForm(), L"按钮Velmo").Tag(), L" Velmo");
}

TEST_F(MainWindowTest, FirstPassWithoutSettingsLeavesOnlySettingsAndExit) {
    for (int id : {IdButtonStart, IdButtonStop, IdButtonCloud, IdButtonMirai, IdButtonVelmo})
        EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(Item(IdButtonSettings)));
    EXPECT_FALSE(IsWindowVisible(Item(IdButtonCloud)));
    ShownMenu m = CaptureMenu([&] { Tray(hwnd, WM_CONTEXTMENU); });
    ASSERT_EQ(m.items, (std::vector<std::wstring>{L"显示 Mirai", L"显示 Velmo", L"-", L"退出后台管理"}));
    EXPECT_TRUE(m.disabled[0]);
    EXPECT_TRUE(m.disabled[1]);
    EXPECT_FALSE(m.disabled[3]);
}

TEST_F(MainWindowTest, LogBoxMenuHasCopyOnTopAndTheTrayMenuHidesItAgain) {
    HWND box = Item(IdLogBox);
    auto rightClickOnLog = [&] {
        POINT pt{20, 20};
        ClientToScreen(box, &pt);
        SetCursorPos(pt.x, pt.y);
        SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
        SendMessageW(box, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    };
    SendMessageW(box, EM_SETSEL, 0, 0);
    ShownMenu m = CaptureMenu(rightClickOnLog);
    ASSERT_GE(m.items.size(), 3u);
    EXPECT_EQ(m.items[0], L"复制");
    EXPECT_EQ(m.items[1], L"-");
    EXPECT_TRUE(m.disabled[0]) << "nothing selected";

    SendMessageW(box, EM_SETSEL, 0, 5);
    m = CaptureMenu(rightClickOnLog);
    ASSERT_FALSE(m.items.empty());
    EXPECT_FALSE(m.disabled[0]);

    m = CaptureMenu([&] { Tray(hwnd, WM_CONTEXTMENU); });
    ASSERT_FALSE(m.items.empty());
    EXPECT_NE(m.items[0], L"复制");
}

TEST_F(MainWindowTest, CopyPutsExactlyTheSelectionOnTheClipboard) {
    ClipboardTurn clipboard;
    HWND box = Item(IdLogBox);
    SendMessageW(box, EM_SETSEL, 2, 6);
    wchar_t expected[16] = L"";
    TEXTRANGEW range{{2, 6}, expected};
    SendMessageW(box, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    ASSERT_TRUE(EmptyTheClipboard());
    // Chosen again while another program holds the clipboard, as a user would.
    std::wstring copied;
    WaitUntil(
        [&] {
            MainMenu().Find(L"复制")->onSelect();
            return !(copied = ClipboardText()).empty();
        },
        10000);
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copied.size(), 4u);
}

// A trim renews the log box: the window's control, the focus, the tab order and the box's
// menu all go with it.
TEST_F(MainWindowTest, TheLogBoxRenewedByATrimKeepsItsPlaceFocusAndMenu) {
    struct Limits {
        Limits() { SetLogBoxLimits(10, 5); }
        ~Limits() { SetLogBoxLimits(0, 0); }
    } limits;
    // Also when the copy into the new box breaks off, and a fresh box takes the kept lines.
    for (LogBoxCopyForTests copy : {LogBoxCopyForTests::Normal, LogBoxCopyForTests::StreamError}) {
        SCOPED_TRACE(copy == LogBoxCopyForTests::Normal ? "copied" : "copy broke off");
        SetLogBoxCopyForTests(copy);
        struct CopyAsUsual {
            ~CopyAsUsual() { SetLogBoxCopyForTests(LogBoxCopyForTests::Normal); }
        } copyAsUsual;
        HWND settings = Item(IdButtonSettings);
        ASSERT_TRUE(WaitUntil([&] { return SetFocus(Item(IdLogBox)), FocusIn(hwnd) == Item(IdLogBox); }, 5000));
        const std::wstring last = copy == LogBoxCopyForTests::Normal ? L"line 11" : L"after a broken copy 11";
        for (int i = 0; i < 12; ++i) AppendLog(last.substr(0, last.size() - 2) + std::to_wstring(i), 1);
        EXPECT_EQ(LogBoxCopiesRedoneForTests() > 0, copy != LogBoxCopyForTests::Normal);
        HWND box = LogBox();
        ASSERT_NE(WindowText(box).find(last), std::wstring::npos);
        ASSERT_EQ(WindowText(box).find(L"欢迎使用"), std::wstring::npos) << "trimmed";
        EXPECT_EQ(Item(IdLogBox), box);
        EXPECT_EQ(NamedControl(MainForm(), L"编辑框日志").Handle(), box);
        EXPECT_EQ(FocusIn(hwnd), box);
        EXPECT_EQ(GetWindow(box, GW_HWNDPREV), settings) << "last in the tab order, as designed";
        EXPECT_EQ(GetWindow(box, GW_HWNDNEXT), nullptr);
        PressKey(VK_TAB);
        EXPECT_EQ(FocusIn(hwnd), settings);

        ShownMenu m = CaptureMenu([&] {
            POINT pt{20, 20};
            ClientToScreen(box, &pt);
            SetCursorPos(pt.x, pt.y);
            SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
            SendMessageW(box, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
        });
        ASSERT_FALSE(m.items.empty());
        EXPECT_EQ(m.items[0], L"复制");
    }
}

TEST_F(MainWindowTest, TrayIconIsAddedAndAddedAgainWhenTheTaskbarIsRecreated) {
    EXPECT_TRUE(TrayIconPresent(hwnd));
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    ASSERT_FALSE(TrayIconPresent(hwnd));
    SendMessageW(hwnd, TrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(TrayIconPresent(hwnd));
}

TEST_F(MainWindowTest, CloseHidesWithABalloonAndDoubleClickShowsAgain) {
    BalloonRecorder balloons;
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(balloons.Last().text, L"如果要退出请右击托盘图标～");
    EXPECT_EQ(balloons.Last().title, L"Velmo-Bot 后台服务管理");
    EXPECT_EQ(balloons.Last().iconKind, 1);
    EXPECT_EQ(balloons.Last().timeoutMs, 2000u);
    // Wine's notification area draws a balloon as a tooltip window; Windows 10 and 11 show it
    // as a notification of their own, which leaves nothing to look for here.
    if (svctest::RunningUnderWine()) {
        EXPECT_TRUE(WaitUntil(ShellShowsABalloon, 10000));
    }
    Tray(hwnd, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // A double-click on a visible window changes nothing.
    Tray(hwnd, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(MainWindowTest, TrayEventsShowTheWindowOrOpenTheMenuOnce) {
    // Each event meets the window hidden. The menu handler runs inside the sent message, so a
    // menu that was not seen when it returns was never opened.
    const struct {
        const char* what;
        UINT event;
        bool shows, menu;
    } cases[] = {
        {"double-click", WM_LBUTTONDBLCLK, true, false},
        {"Enter or Space on the icon", NIN_KEYSELECT, true, false},
        {"single click", NIN_SELECT, false, false},
        {"right button released: the shell follows with WM_CONTEXTMENU", WM_RBUTTONUP, false, false},
        {"right click, Shift+F10 or the menu key", WM_CONTEXTMENU, false, true},
    };
    const POINT anchor{600, 400};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(hwnd, SW_HIDE);
        ShownMenu m = CaptureMenu([&] { Tray(hwnd, c.event, anchor); });
        EXPECT_EQ(IsWindowVisible(hwnd) != FALSE, c.shows);
        EXPECT_EQ(m.opened, c.menu);
        EXPECT_EQ(!m.items.empty(), c.menu);
        if (c.menu) {
            EXPECT_EQ(m.rect.right, anchor.x - 5) << "right edge 5 pixels left of the anchor";
            EXPECT_EQ(m.rect.top, anchor.y - 5);
        }
    }
}

TEST_F(MainWindowTest, AtTheSessionsEndTheManagerComesBeforeItsServices) {
    // Processes start at level 0x280, its services too; the system ends the higher levels first.
    DWORD level = 0, flags = 0;
    ASSERT_TRUE(GetProcessShutdownParameters(&level, &flags));
    EXPECT_GT(level, 0x280u);
    EXPECT_LE(level, 0x3FFu) << "within the range applications may take";
    EXPECT_EQ(flags, 0u);
}

TEST_F(MainWindowTest, ExitFromTheTrayMenuEndsTheWindowAndRemovesTheIcon) {
    ShownMenu m = CaptureMenu([&] { Tray(hwnd, WM_CONTEXTMENU); }, true, [&] { return !IsWindow(hwnd); });
    ASSERT_FALSE(m.items.empty());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(TrayIconPresent(hwnd));
    EXPECT_EQ(Exiting, 1);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop is told to end";
}

TEST(BalloonTest, IconKindIsClampedAndLongTextsAreCut) {
    BalloonRecorder balloons;
    TempDir dir(L"balloon");
    SetRunDirectoryForTests(dir.Path());
    ResetRunState();
    ASSERT_TRUE(CreateMainWindow());
    HWND hwnd = MainWindowHandle();
    EXPECT_TRUE(ShowBalloon(L"t", L"kind 7 counts as information", 7, 1000));
    EXPECT_EQ(balloons.Last().iconKind, 1);
    EXPECT_TRUE(ShowBalloon(L"t", L"warning", 2, 1000));
    EXPECT_EQ(balloons.Last().iconKind, 2);
    EXPECT_TRUE(ShowBalloon(std::wstring(200, L'T'), std::wstring(600, L'x'), -1, 1000));
    EXPECT_EQ(balloons.Last().iconKind, 1);
    EXPECT_EQ(balloons.Last().title, std::wstring(63, L'T'));
    EXPECT_EQ(balloons.Last().text, std::wstring(255, L'x'));
    ExitProgram();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(ShowBalloon(L"t", L"after the icon is gone", 1, 1000));
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    SetRunDirectoryForTests(L"");
}

// The executable's folder cannot be written (a stand-in says so; see ConfigTest): the start-up
// says once, after the banner, where the settings and the day files are kept, and they are there.
TEST(UnwritableFolder, TheStartSaysWhereSettingsAndLogsAreKeptAndTheyAreThere) {
    TempDir dir(L"unwritable"), local(L"localappdata");
    SavedVariable keep(L"LOCALAPPDATA");
    SetEnvironmentVariableW(L"LOCALAPPDATA", local.Path().c_str());
    const std::wstring fallback = local / L"VelmoBotRun";
    ResetConfigState();
    ResetRunState();
    SetRunDirectoryForTests(dir.Path());
    SetFolderWritableForTests([&](const std::wstring& folder) {
        return CompareStringOrdinal(folder.c_str(), (int)std::min(folder.size(), dir.Path().size()), dir.Path().c_str(),
                                    (int)dir.Path().size(), TRUE) != CSTR_EQUAL;
    });
    ChooseDataFolders();
    ASSERT_TRUE(StartLogHistory(LogFolder()));
    ASSERT_TRUE(CreateMainWindow());
    HWND hwnd = MainWindowHandle();
    ASSERT_TRUE(WaitUntil([] { return WindowText(LogBox()).find(L"中选择 Velmo 运行文件") != std::wstring::npos; }, 10000));
    const auto entries = svctest::LogEntriesOf(LogBox());
    // The box's lines as they stand: the banner's carry no label.
    std::vector<std::wstring> lines;
    {
        const std::wstring text = WindowText(LogBox());
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find_first_of(L"\r\n", pos);
            if (end == std::wstring::npos) end = text.size();
            if (end > pos) lines.push_back(text.substr(pos, end - pos));
            pos = end + 1;
        }
    }
    ExitProgram();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    StopLogHistory();
    SetFolderWritableForTests(nullptr);
    SetRunDirectoryForTests(L"");
    ResetConfigState();
    EXPECT_FALSE(IsWindow(hwnd));

    const svctest::LogEntry notice{1, L"～　无法写入程序所在的文件夹，设置和日志保存在 " + fallback + L"　～"};
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], notice);
    EXPECT_EQ(entries[1], (svctest::LogEntry{2, L"～★　软件设置已更新　★～"}));
    EXPECT_EQ(svctest::CountEntries(entries, notice), 1u);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], L"～★～～～～～～～～～～～～～～～～～～★～") << "right after the banner";
    EXPECT_NE(lines[5].find(notice.Text), std::wstring::npos);

    // The first start's settings and the day file, with that line in it, are in the fallback.
    EXPECT_EQ(ReadFileBytes(fallback + L"\\VelmoBotRun.ini"),
              "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n");
    EXPECT_EQ(GetFileAttributesW((dir / L"VelmoBotRun.ini").c_str()), INVALID_FILE_ATTRIBUTES);
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string day = ReadFileBytes(fallback + L"\\logs\\" + LogHistoryFileName(today));
    EXPECT_NE(day.find("[提示] " + svctest::Utf8(notice.Text) + "\r\n"), std::string::npos) << day;
    EXPECT_EQ(GetFileAttributesW((dir / (L"logs\\" + LogHistoryFileName(today))).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(TrayRetry, AnAddTheShellRefusesIsRetriedAndTheVersionIsSetOnceAfterEachAdd) {
    // A shell that is not ready yet: it refuses the first two adds.
    struct Call {
        DWORD message;
        BOOL result;
        UINT version;
        ULONGLONG at;
    };
    std::vector<Call> calls;
    int refusals = 2;
    SetTrayShellCallForTests([&](DWORD message, NOTIFYICONDATAW* data) {
        BOOL result = message == NIM_ADD && refusals > 0 ? (--refusals, FALSE) : Shell_NotifyIconW(message, data);
        calls.push_back({message, result, message == NIM_SETVERSION ? data->uVersion : 0u, GetTickCount64()});
        return result;
    });
    TempDir dir(L"trayretry");
    SetRunDirectoryForTests(dir.Path());
    ResetRunState();
    ASSERT_TRUE(CreateMainWindow());
    HWND hwnd = MainWindowHandle();
    EXPECT_TRUE(WaitUntil([&] { return TrayIconPresent(hwnd); }, 4 * TrayIcon::RetryMs + 5000));

    // The taskbar re-created: one add, the version right after it, nothing from a balloon.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    Shell_NotifyIconW(NIM_DELETE, &data);
    SendMessageW(hwnd, TrayIcon::TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(TrayIconPresent(hwnd));
    EXPECT_TRUE(ShowBalloon(L"t", L"no second version request", 1, 1000));
    ExitProgram();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    SetTrayShellCallForTests(nullptr);
    SetRunDirectoryForTests(L"");

    // Each refused add is followed by a modify that finds no icon either.
    std::vector<std::pair<DWORD, BOOL>> seen;
    for (const Call& c : calls) seen.push_back({c.message, c.result});
    const std::vector<std::pair<DWORD, BOOL>> expected = {
        {NIM_ADD, FALSE},       {NIM_MODIFY, FALSE}, {NIM_ADD, FALSE},    {NIM_MODIFY, FALSE},
        {NIM_ADD, TRUE},        {NIM_SETVERSION, TRUE},                   // the retry took
        {NIM_ADD, TRUE},        {NIM_SETVERSION, TRUE},                   // after "TaskbarCreated"
        {NIM_MODIFY, TRUE},     {NIM_MODIFY, TRUE},                       // the balloon, the usual flags
        {NIM_DELETE, TRUE},
    };
    ASSERT_EQ(seen, expected);
    for (const Call& c : calls) {
        if (c.message == NIM_SETVERSION) {
            EXPECT_EQ(c.version, (UINT)NOTIFYICON_VERSION_4);
        }
    }
    EXPECT_GE(calls[2].at - calls[0].at, TrayIcon::RetryMs / 2) << "a retry every few seconds, not a busy loop";
}

TEST(TrayFilter, TheIconsWindowLetsTaskbarCreatedThroughFromLessPrivilegedProcesses) {
    struct Call {
        HWND window;
        UINT message;
        DWORD action;
        BOOL result;
    };
    std::vector<Call> calls;
    SetTrayMessageFilterCallForTests([&](HWND window, UINT message, DWORD action) {
        const BOOL result = ChangeWindowMessageFilterEx(window, message, action, nullptr);
        calls.push_back({window, message, action, result});
        return result;
    });
    TempDir dir(L"trayfilter");
    SetRunDirectoryForTests(dir.Path());
    ResetRunState();
    ASSERT_TRUE(CreateMainWindow());
    HWND hwnd = MainWindowHandle();
    ExitProgram();
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    SetTrayMessageFilterCallForTests(nullptr);
    SetRunDirectoryForTests(L"");

    ASSERT_EQ(calls.size(), 1u) << "once, for the window that owns the icon";
    EXPECT_EQ(calls[0].window, hwnd);
    EXPECT_EQ(calls[0].message, TrayIcon::TaskbarCreatedMessage());
    EXPECT_EQ(calls[0].action, (DWORD)MSGFLT_ALLOW);
    EXPECT_TRUE(calls[0].result) << "the system took it";
}

TEST_F(MainWindowTest, ACloudAddressThatIsNoWebAddressIsNotOpened) {
    auto logLines = [] {
        std::wstring text = WindowText(LogBox());
        return (int)std::count(text.begin(), text.end(), L'\r');
    };
    int before = logLines();
    OpenCloudPage();  // no address set: nothing at all
    EXPECT_EQ(logLines(), before);

    WriteFileBytes(dir / L"marker.cmd", "echo opened > \"" + Utf16ToGbk(dir / L"opened.txt") + "\"\r\n");
    AppConfig c = CurrentConfig();
    c.CloudUrl = dir / L"marker.cmd";
    SetCurrentConfig(c);
    CloudSet = 1;
    OpenCloudPage();
    // Anything the call started is a child of this process: once none runs, it had its chance.
    ASSERT_TRUE(WaitUntil(svctest::OwnDescendantsEnded, 10000));
    EXPECT_EQ(GetFileAttributesW((dir / L"opened.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was run";
    std::wstring text = WindowText(LogBox());
    EXPECT_NE(text.find(L"[警告]"), std::wstring::npos);
    EXPECT_NE(text.find(L"云管理地址不是 http:// 或 https:// 网址，未打开"), std::wstring::npos);
    EXPECT_EQ(logLines(), before + 1);
}

TEST_F(MainWindowTest, ACloudOpenTheShellRefusesIsLoggedWithTheSystemsReason) {
    auto logText = [] { return WindowText(LogBox()); };
    auto lines = [](const std::wstring& text) { return (int)std::count(text.begin(), text.end(), L'\r'); };
    const std::wstring address = L"https://cloud.example/manage";
    AppConfig c = CurrentConfig();
    c.CloudUrl = address;
    SetCurrentConfig(c);
    CloudSet = 1;
    struct Case {
        const char* name;
        BOOL result;
        DWORD lastError;  // what the shell leaves
        INT_PTR shellCode;  // hInstApp
        DWORD reported;  // 0: no line at all
    };
    const Case cases[] = {
        {"opened", TRUE, ERROR_SUCCESS, 42, 0},
        {"no browser for the address", FALSE, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
        {"refused", FALSE, ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {"only the shell's own code", FALSE, ERROR_SUCCESS, SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<SHELLEXECUTEINFOW> calls;
        std::vector<std::wstring> files, verbs;
        SetShellOpenStandIn([&](SHELLEXECUTEINFOW* info) {
            calls.push_back(*info);
            files.push_back(info->lpFile ? info->lpFile : L"");
            verbs.push_back(info->lpVerb ? info->lpVerb : L"");
            info->hInstApp = reinterpret_cast<HINSTANCE>(k.shellCode);
            SetLastError(k.lastError);
            return k.result;
        });
        const std::wstring before = logText();
        OpenCloudPage();
        SetShellOpenStandIn(nullptr);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(files[0], address);
        EXPECT_EQ(verbs[0], L"open");
        EXPECT_EQ(calls[0].nShow, SW_SHOWNORMAL);
        EXPECT_TRUE(calls[0].fMask & SEE_MASK_FLAG_NO_UI) << "the reason goes to the log, not to a box of the shell's";
        const std::wstring after = logText();
        if (!k.reported) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(lines(after), lines(before) + 1) << "one line";
        const std::wstring added = after.substr(before.size());
        const std::wstring expected = L"！　无法打开云管理地址：" + SystemErrorText(k.reported) + L"（" +
                                      std::to_wstring(k.reported) + L"）";
        EXPECT_NE(added.find(expected), std::wstring::npos) << testing::PrintToString(added);
        EXPECT_NE(added.find(L"[警告]"), std::wstring::npos) << testing::PrintToString(added);
    }
}

TEST_F(MainWindowTest, KeyboardStartAndStopLeaveTheFocusOnAUsableControl) {
    svctest::FixtureFolder folder;
    SetServiceTimings(svctest::QuickTimings);
    struct Restore {
        ~Restore() { SetServiceTimings({}); }
    } restore;
    AppConfig c;
    c.MiraiPath = folder.Add(L"svc_console.exe", L"Mirai.exe");
    c.VelmoPath = folder.Add(L"svc_console.exe", L"Velmo.exe");
    SetCurrentConfig(c);
    ApplySettings();
    HWND start = Item(IdButtonStart), stop = Item(IdButtonStop);
    ASSERT_TRUE(IsWindowEnabled(start));

    // Enter on the focused 启动 starts, as Space would; the start disables the button.
    ASSERT_TRUE(WaitUntil([&] { return SetFocus(start), FocusIn(hwnd) == start; }, 5000));
    PressKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return ServicesRunning == 1 && IsWindowEnabled(stop); }, 20000)) << "started";
    // The focus had to leave the disabled 启动; at the end it goes on in the order of use.
    HWND focus = FocusIn(hwnd);
    EXPECT_TRUE(UsableControlOf(hwnd, focus)) << "focus after 启动: " << focus;
    EXPECT_EQ(focus, stop);

    ASSERT_TRUE(WaitUntil([&] { return SetFocus(stop), FocusIn(hwnd) == stop; }, 5000));
    PressKey(VK_SPACE);
    ASSERT_TRUE(WaitUntil([&] { return ServicesRunning == 0 && IsWindowEnabled(start); }, 20000)) << "stopped";
    focus = FocusIn(hwnd);
    EXPECT_TRUE(UsableControlOf(hwnd, focus)) << "focus after 停止: " << focus;
    EXPECT_EQ(focus, start);
}

// The window that owns the thread's caret, if any.
HWND CaretOwner() {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) ? info.hwndCaret : nullptr;
}

TEST_F(MainWindowTest, TheLogBoxHasNoCaretYetSelectsAndCopies) {
    ClipboardTurn clipboard;
    HWND box = Item(IdLogBox);
    ASSERT_TRUE(WaitUntil([&] { return SetFocus(box), FocusIn(hwnd) == box; }, 5000));
    EXPECT_NE(CaretOwner(), box) << "focused";
    // A click puts the insertion point where it lands; nothing shows it.
    SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 8));
    SendMessageW(box, WM_LBUTTONUP, 0, MAKELPARAM(30, 8));
    EXPECT_NE(CaretOwner(), box) << "clicked";
    CHARRANGE at{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(at.cpMin, at.cpMax);
    // Shift with a key still selects from there.
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    PressKey(VK_END);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    CHARRANGE selected{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selected));
    EXPECT_EQ(selected.cpMin, at.cpMin);
    EXPECT_GT(selected.cpMax, selected.cpMin) << "Shift+End selects";
    EXPECT_NE(CaretOwner(), box) << "selected";
    PressKey(VK_DOWN);
    AppendLog(L"a line while the box has the focus", LogInfo);
    EXPECT_NE(CaretOwner(), box) << "moved and appended";
    ASSERT_TRUE(EmptyTheClipboard());
    EXPECT_NE(CopyAllWithKeys(hwnd, box, L"a line while the box has the focus").find(L"欢迎使用"), std::wstring::npos)
        << "everything copied";
    EXPECT_NE(CaretOwner(), box) << "all selected and copied";
    EXPECT_EQ(FocusIn(hwnd), box);
}

// At the start the focus goes to the first control the user would use: 启动 when it can be,
// else 设置. A control the user chose keeps it through later passes.
TEST(MainWindowFocus, StartsOnTheFirstUsableControlInTheOrderOfUse) {
    for (bool runFiles : {false, true}) {
        SCOPED_TRACE(runFiles ? "both run files there" : "no run files");
        ResetConfigState();
        ResetRunState();
        TempDir dir(L"mainfocus");
        if (runFiles) {
            ASSERT_TRUE(WriteRunFilesAndIni(dir));
        }
        SetRunDirectoryForTests(dir.Path());
        ASSERT_TRUE(CreateMainWindow());
        HWND hwnd = MainWindowHandle();
        ASSERT_TRUE(WaitUntil([] { return WindowText(LogBox()).find(L"软件设置已更新") != std::wstring::npos; }, 10000));
        HWND start = GetDlgItem(hwnd, IdButtonStart), settings = GetDlgItem(hwnd, IdButtonSettings);
        EXPECT_EQ(IsWindowEnabled(start) != FALSE, runFiles);
        EXPECT_EQ(FocusIn(hwnd), runFiles ? start : settings);
        // The user's choice stays.
        ASSERT_TRUE(WaitUntil([&] { return SetFocus(settings), FocusIn(hwnd) == settings; }, 5000));
        ApplySettings();
        EXPECT_EQ(FocusIn(hwnd), settings);
        ExitProgram();
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        SetRunDirectoryForTests(L"");
    }
}

TEST_F(MainWindowTest, TabReachesTheLogBoxWhereCtrlAAndCtrlCCopyEverything) {
    ClipboardTurn clipboard;
    HWND settings = Item(IdButtonSettings), box = Item(IdLogBox);
    ASSERT_TRUE(WaitUntil([&] { return SetFocus(settings), FocusIn(hwnd) == settings; }, 5000));
    // Every other button is disabled now: the log box is the next stop, and Tab leaves it again.
    PressKey(VK_TAB);
    ASSERT_EQ(FocusIn(hwnd), box);
    ASSERT_TRUE(EmptyTheClipboard());
    const std::wstring copied = CopyAllWithKeys(hwnd, box, L"中选择 Velmo 运行文件");
    EXPECT_NE(copied.find(L"欢迎使用"), std::wstring::npos) << "the first line";
    EXPECT_NE(copied.find(L"中选择 Velmo 运行文件"), std::wstring::npos) << "the last line";
    PressKey(VK_TAB);
    EXPECT_EQ(FocusIn(hwnd), settings);
}

TEST_F(MainWindowTest, TrayWindowIconsAndPicturesFollowTheWindowsDpi) {
    Form* form = MainForm();
    ASSERT_NE(form, nullptr);
    struct Case {
        UINT dpi;
        int smallIcon, bigIcon;
    } cases[] = {{144, 24, 48}, {192, 32, 64}, {120, 20, 40}, {96, 16, 32}};
    for (const Case& c : cases) {
        ChangeDpi(c.dpi);
        EXPECT_EQ(form->Dpi(), c.dpi);
        EXPECT_EQ(IconSize(MainTrayIcon()).cx, c.smallIcon) << c.dpi;
        EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0))).cx, c.smallIcon) << c.dpi;
        EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0))).cx, c.bigIcon) << c.dpi;
        EXPECT_EQ(BitmapSize(NamedControl<PictureButton>(form, L"按钮启动").Picture()).cx, ScaleForDpi(26, c.dpi)) << c.dpi;
        EXPECT_EQ(BitmapSize(NamedControl<PictureButton>(form, L"按钮Velmo").Picture()).cy, ScaleForDpi(26, c.dpi)) << c.dpi;
    }
}

namespace {

// How far the rightmost drawn pixel of the caption lies from the button's right edge, the button
// drawn whole by its window into a bitmap of its size: its background is the colour of its
// top-left corner, and the caption the only thing drawn right of its picture.
int CaptionRightMargin(HWND window, HWND button, int pictureRight) {
    RECT r;
    GetClientRect(button, &r);
    const int w = r.right, h = r.bottom;
    WindowDc screen(nullptr);
    UniqueMemoryDc dc(CreateCompatibleDC(screen.get()));
    UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), w, h));
    const SelectedObject selected(dc.get(), bitmap.get());
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = (UINT)GetDlgCtrlID(button);
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = button;
    item.hDC = dc.get();
    item.rcItem = r;
    SendMessageW(window, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
    const COLORREF back = GetPixel(dc.get(), 0, 0);
    for (int x = w - 1; x >= pictureRight; --x)
        for (int y = 0; y < h; ++y)
            if (GetPixel(dc.get(), x, y) != back) return w - 1 - x;
    return -1;
}

}  // namespace

TEST_F(MainWindowTest, CaptionsKeepAMarginToTheRightEdgeAtEveryDpi) {
    Form* form = MainForm();
    ASSERT_NE(form, nullptr);
    for (UINT dpi : {96u, 144u, 192u}) {
        ChangeDpi(dpi);
        ASSERT_EQ(form->Dpi(), dpi);
        for (const wchar_t* name : {L"按钮启动", L"按钮停止", L"按钮云管理", L"按钮设置"}) {
            PictureButton& button = NamedControl<PictureButton>(form, name);
            const int pictureRight = ScaleForDpi(6, dpi) + BitmapSize(button.Picture()).cx;
            const int margin = CaptionRightMargin(hwnd, button.Handle(), pictureRight);
            ASSERT_GE(margin, 0) << "no caption drawn";
            // As far from the right edge as the picture is from the left one.
            EXPECT_GE(margin, ScaleForDpi(6, dpi)) << testing::PrintToString(std::wstring(name)) << " at " << dpi;
        }
    }
}

TEST_F(MainWindowTest, TheFirstRunHintsWrapOnlyBetweenPhrasesAtEveryDpi) {
    Form* form = MainForm();
    ASSERT_NE(form, nullptr);
    HWND box = LogBox();
    EXPECT_EQ(reinterpret_cast<EDITWORDBREAKPROCW>(SendMessageW(box, EM_GETWORDBREAKPROC, 0, 0)), &LogWordBreak);
    if (svctest::RunningUnderWine())
        GTEST_SKIP() << "Wine's rich edit wraps at blanks only and leaves the word-break procedure unasked";
    for (UINT dpi : {96u, 144u, 192u}) {
        ChangeDpi(dpi);
        ASSERT_EQ(form->Dpi(), dpi);
        box = LogBox();
        const std::wstring all = WindowText(box);
        for (const wchar_t* hint : {L"～　请在 设置 中选择 Mirai mcl 运行文件　～", L"～　请在 设置 中选择 Velmo 运行文件　～"}) {
            // The box counts a paragraph's end as one character; its text here ends lines with "\r\n".
            const size_t at = all.find(hint);
            ASSERT_NE(at, std::wstring::npos) << testing::PrintToString(std::wstring(hint));
            const LONG first = (LONG)(at - (size_t)std::count(all.begin(), all.begin() + (long)at, L'\n'));
            const std::wstring text(hint);
            int wraps = 0;
            for (size_t i = 1; i < text.size(); ++i) {
                const LRESULT line = SendMessageW(box, EM_EXLINEFROMCHAR, 0, first + (LONG)i);
                const LRESULT previous = SendMessageW(box, EM_EXLINEFROMCHAR, 0, first + (LONG)i - 1);
                if (line == previous) continue;
                ++wraps;
                EXPECT_TRUE(LogLineMayBreakAt(text, i))
                    << "wrapped before " << testing::PrintToString(text.substr(i)) << " at " << dpi << " DPI";
            }
            std::cout << dpi << " DPI: " << wraps << " wraps in " << testing::PrintToString(text) << "\n";
        }
    }
}
