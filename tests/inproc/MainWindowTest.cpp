#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>
#include <commctrl.h>
#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

#include "app/FormIds.h"
#include "base/Text.h"
#include "app/MainWindow.h"
#include "config/AppConfig.h"
#include "log/Log.h"
#include "services/ServiceState.h"
#include "support/ImageSize.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "support/WindowWalk.h"
#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/PopupMenu.h"
#include "ui/TrayIcon.h"

namespace {

constexpr UINT WM_TRAY = WM_APP + 1;

void Pump(int ms) { PumpingWait(ms); }

std::wstring WindowText(HWND w) {
    wchar_t text[1024] = L"";
    GetWindowTextW(w, text, 1024);
    return text;
}

// What a popup menu showed: its items' captions ("-" for separators) and which were disabled.
struct ShownMenu {
    std::vector<std::wstring> items;
    std::vector<bool> disabled;
};

// Runs trigger (which opens a popup menu on this thread), records the menu when it shows, then
// either closes it or chooses its last item.
ShownMenu shown;  // what the timer saw
bool choose;
void CALLBACK LookAtOpenMenu(HWND, UINT, UINT_PTR, DWORD);

ShownMenu CaptureMenu(const std::function<void()>& trigger, bool chooseLast = false) {
    shown = ShownMenu();
    choose = chooseLast;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, LookAtOpenMenu);
    trigger();
    KillTimer(nullptr, timer);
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

bool TrayIconPresent(HWND owner) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 1;
    data.uFlags = NIF_TIP;
    wcscpy(data.szTip, L"Velmo-Bot 后台服务管理");
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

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

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetConfigState();
        ResetServiceState();
        SetRunDirectoryForTests(dir.Path());
        ASSERT_TRUE(CreateMainWindow());
        hwnd = MainWindowHandle();
        // The start-up worker's pass over the controls ends with the settings line.
        ASSERT_TRUE(WaitUntil([] { return WindowText(LogBox()).find(L"软件设置已更新") != std::wstring::npos; }, 10000));
    }
    void TearDown() override {
        if (IsWindow(hwnd)) ExitProgram();
        Pump(50);
        SetRunDirectoryForTests(L"");
    }
    HWND Item(int id) { return GetDlgItem(hwnd, id); }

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
        if (c.caption) EXPECT_EQ(WindowText(Item(c.id)), c.caption);
    }
    EXPECT_EQ((*MainForm())[L"按钮Mirai"].Tag(), L" Mirai");
    EXPECT_EQ((*MainForm())[L"按钮Velmo"].Tag(), L" Velmo");
}

TEST_F(MainWindowTest, FirstPassWithoutSettingsLeavesOnlySettingsAndExit) {
    for (int id : {IdButtonStart, IdButtonStop, IdButtonCloud, IdButtonMirai, IdButtonVelmo})
        EXPECT_FALSE(IsWindowEnabled(Item(id))) << id;
    EXPECT_TRUE(IsWindowEnabled(Item(IdButtonSettings)));
    EXPECT_FALSE(IsWindowVisible(Item(IdButtonCloud)));
    ShownMenu m = CaptureMenu([&] { SendMessageW(hwnd, WM_TRAY, 1, WM_RBUTTONUP); });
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

    m = CaptureMenu([&] { SendMessageW(hwnd, WM_TRAY, 1, WM_RBUTTONUP); });
    ASSERT_FALSE(m.items.empty());
    EXPECT_NE(m.items[0], L"复制");
}

TEST_F(MainWindowTest, CopyPutsExactlyTheSelectionOnTheClipboard) {
    HWND box = Item(IdLogBox);
    SendMessageW(box, EM_SETSEL, 2, 6);
    wchar_t expected[16] = L"";
    TEXTRANGEW range{{2, 6}, expected};
    SendMessageW(box, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    MainMenu().Find(L"复制")->onSelect();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied = data ? static_cast<const wchar_t*>(GlobalLock(data)) : L"";
    if (data) GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(copied.size(), 4u);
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
    SendMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindowVisible(hwnd));
    EXPECT_EQ(LastBalloon().text, L"如果要退出请右击托盘图标～");
    EXPECT_EQ(LastBalloon().title, L"Velmo-Bot 后台服务管理");
    EXPECT_EQ(LastBalloon().iconKind, 1);
    EXPECT_EQ(LastBalloon().timeoutMs, 2000u);
    EXPECT_TRUE(WaitUntil(ShellShowsABalloon, 3000));
    SendMessageW(hwnd, WM_TRAY, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // A double-click on a visible window changes nothing.
    SendMessageW(hwnd, WM_TRAY, 1, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(MainWindowTest, ExitFromTheTrayMenuEndsTheWindowAndRemovesTheIcon) {
    ShownMenu m = CaptureMenu([&] { SendMessageW(hwnd, WM_TRAY, 1, WM_RBUTTONUP); }, true);
    ASSERT_FALSE(m.items.empty());
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(TrayIconPresent(hwnd));
    EXPECT_EQ(Exiting, 1);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop is told to end";
}

TEST(BalloonTest, IconKindIsClampedAndLongTextsAreCut) {
    TempDir dir(L"balloon");
    SetRunDirectoryForTests(dir.Path());
    ResetServiceState();
    ASSERT_TRUE(CreateMainWindow());
    HWND hwnd = MainWindowHandle();
    EXPECT_TRUE(ShowBalloon(L"t", L"kind 7 counts as information", 7, 1000));
    EXPECT_EQ(LastBalloon().iconKind, 1);
    EXPECT_TRUE(ShowBalloon(L"t", L"warning", 2, 1000));
    EXPECT_EQ(LastBalloon().iconKind, 2);
    EXPECT_TRUE(ShowBalloon(std::wstring(200, L'T'), std::wstring(600, L'x'), -1, 1000));
    EXPECT_EQ(LastBalloon().iconKind, 1);
    EXPECT_EQ(LastBalloon().title, std::wstring(63, L'T'));
    EXPECT_EQ(LastBalloon().text, std::wstring(255, L'x'));
    ExitProgram();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(ShowBalloon(L"t", L"after the icon is gone", 1, 1000));
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    SetRunDirectoryForTests(L"");
}

TEST(CloudAddress, OnlyWebAddressesAreHandedToTheShell) {
    const struct {
        const wchar_t* address;
        bool web;
    } cases[] = {
        {L"http://127.0.0.1:5700/", true}, {L"HTTPS://example.org", true}, {L"https://", false},
        {L"http:/x", false},               {L"C:\\Windows\\notepad.exe", false}, {L"file:///C:/x", false},
        {L"ftp://host/", false},           {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << std::string(c.address, c.address + wcslen(c.address));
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
    Pump(1500);
    EXPECT_EQ(GetFileAttributesW((dir / L"opened.txt").c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was run";
    std::wstring text = WindowText(LogBox());
    EXPECT_NE(text.find(L"[警告]"), std::wstring::npos);
    EXPECT_NE(text.find(L"云管理地址不是 http:// 或 https:// 网址，未打开"), std::wstring::npos);
    EXPECT_EQ(logLines(), before + 1);
}

TEST_F(MainWindowTest, TrayWindowIconsAndPicturesFollowTheWindowsDpi) {
    Form& form = *MainForm();
    struct Case {
        UINT dpi;
        int smallIcon, bigIcon;
    } cases[] = {{144, 24, 48}, {192, 32, 64}, {120, 20, 40}, {96, 16, 32}};
    for (const Case& c : cases) {
        RECT r;
        GetWindowRect(hwnd, &r);
        RECT suggested{r.left, r.top, r.left + ScaleForDpi(390, c.dpi), r.top + ScaleForDpi(512, c.dpi)};
        SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(c.dpi, c.dpi), reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(form.Dpi(), c.dpi);
        EXPECT_EQ(IconSize(MainTrayIcon()).cx, c.smallIcon) << c.dpi;
        EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0))).cx, c.smallIcon) << c.dpi;
        EXPECT_EQ(IconSize(reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0))).cx, c.bigIcon) << c.dpi;
        EXPECT_EQ(BitmapSize(form[L"按钮启动"].Picture()).cx, ScaleForDpi(26, c.dpi)) << c.dpi;
        EXPECT_EQ(BitmapSize(form[L"按钮Velmo"].Picture()).cy, ScaleForDpi(26, c.dpi)) << c.dpi;
    }
}
