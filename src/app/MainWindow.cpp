#include "app/MainWindow.h"

#include <richedit.h>
#include <windowsx.h>
#include <shellapi.h>

#include <memory>

#include "../../res/resource.h"
#include "VelmoVersion.h"
#include "app/ExitPath.h"
#include "app/MainWindowIds.h"
#include "app/MainWindowTestHooks.h"
#include "app/SettingsWindow.h"
#include "app/Startup.h"
#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "services/ControlHooks.h"
#include "services/ServiceState.h"
#include "services/Services.h"
#include "timing/PeriodicTimer.h"
#include "ui/Dpi.h"
#include "ui/DpiImages.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/PopupMenu.h"
#include "ui/TextControls.h"
#include "ui/TrayIcon.h"
#include "ui/UiThread.h"

namespace {

constexpr UINT WM_TRAY = WM_APP + 1;
constexpr UINT kTrayId = 1;
const wchar_t* const kTitle = L"Velmo-Bot 后台服务管理";

FormDesign MainDesign(const wchar_t* className);

// The main window's form and its controls, each looked up once by its form name.
struct MainWindow {
    explicit MainWindow(const wchar_t* className) : form(MainDesign(className)) {}

    Form form;
    PictureButton& startButton = form.Require<PictureButton>(L"按钮启动");
    PictureButton& stopButton = form.Require<PictureButton>(L"按钮停止");
    PictureButton& cloudButton = form.Require<PictureButton>(L"按钮云管理");
    PictureButton& miraiButton = form.Require<PictureButton>(L"按钮Mirai");
    PictureButton& velmoButton = form.Require<PictureButton>(L"按钮Velmo");
    PictureButton& settingsButton = form.Require<PictureButton>(L"按钮设置");
    RichEditBox& logBox = form.Require<RichEditBox>(L"编辑框日志");
};

std::unique_ptr<MainWindow> mainWindow;
PopupMenu menu;
TrayIcon tray;
UniqueIcon trayIcon;

FormDesign MainDesign(const wchar_t* className) {
    auto button = [](const wchar_t* name, int id, int x, int y, int w, const wchar_t* caption, bool visible,
                     bool enabled, int picture, const wchar_t* tag = L"") {
        ControlDesign d{name, ControlKind::PictureButton, id, x, y, w, 32, caption, tag, visible, enabled, picture};
        d.font.pixelHeight = 16;
        return d;
    };
    FormDesign f{className, kTitle, 390, 534, RGB(54, 74, 101), true, IDI_APP, {}};
    f.controls = {
        button(L"按钮启动", IdButtonStart, 16, 16, 72, L"启动", true, false, IDB_START),
        button(L"按钮停止", IdButtonStop, 104, 16, 72, L"停止", true, false, IDB_STOP),
        button(L"按钮云管理", IdButtonCloud, 192, 16, 88, L"云管理", false, false, IDB_CLOUD),
        button(L"按钮Mirai", IdButtonMirai, 16, 64, 160, L"显示 Mirai", true, false, IDB_CONSOLE, L" Mirai"),
        button(L"按钮Velmo", IdButtonVelmo, 192, 64, 176, L"显示 Velmo", true, false, IDB_CONSOLE, L" Velmo"),
        button(L"按钮设置", IdButtonSettings, 296, 16, 72, L"设置", true, true, IDB_SETTINGS),
        ControlDesign{L"编辑框日志", ControlKind::RichEdit, IdLogBox, 16, 112, 352, 352},
    };
    return f;
}

void BuildMenu() {
    menu = PopupMenu();
    menu.Add(L"复制", false);
    menu.Add(L"-", false);
    menu.Add(L"打开云管理", false);
    menu.Add(L"显示 Mirai", true, true);
    menu.Add(L"显示 Velmo", true, true);
    menu.Add(L"-");
    menu.Add(L"退出后台管理");
    menu.Find(L"复制")->onSelect = [] { CopyLogSelection(); };
    menu.Find(L"打开云管理")->onSelect = [] { OpenCloudPage(); };
    menu.Find(L"显示 Mirai")->onSelect = [] { ToggleConsoleWindow(MiraiService); };
    menu.Find(L"显示 Velmo")->onSelect = [] { ToggleConsoleWindow(VelmoService); };
    menu.Find(L"退出后台管理")->onSelect = [] { ExitProgram(); };
}

void SetCopyItemsVisible(bool visible) {
    menu.At(0).visible = visible;
    menu.At(1).visible = visible;
}

// at: the mouse pointer, or the icon's anchor when the menu was asked for from the keyboard.
void ShowTrayMenu(POINT at) {
    SetCopyItemsVisible(false);
    HWND hwnd = mainWindow->form.Handle();
    // The menu only closes on a click elsewhere when its owner is the foreground window.
    SetForegroundWindow(hwnd);
    menu.Popup(hwnd, at.x - 5, at.y - 5, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON);
    if (mainWindow) PostMessageW(mainWindow->form.Handle(), WM_NULL, 0, 0);
}

void ShowLogBoxMenu() {
    SetCopyItemsVisible(true);
    menu.At(0).disabled = LogSelectionLength() == 0;
    POINT pt;
    GetCursorPos(&pt);
    menu.Popup(mainWindow->form.Handle(), pt.x + 3, pt.y + 3, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON);
}

// A second launch or the tray icon; once the exit has begun the window stays hidden.
void ShowMainWindow() {
    if (Exiting) return;
    HWND hwnd = mainWindow->form.Handle();
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd);
}

}  // namespace

void RemoveTrayIcon() { tray.Remove(); }

namespace {

void OnCreated() {
    Form& f = mainWindow->form;
    HWND hwnd = f.Handle();
    RECT r;
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, ScaleForDpi(512, f.Dpi()),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The form was created with every control: the log box exists.
    HWND logBox = mainWindow->logBox.Handle();
    ConfigureLogBox(logBox);
    InstallLogBoxProc(logBox);
    // A trim renews the box by asking the control to replace its window.
    SetLogBox(mainWindow->logBox);
    // The right button's release reaches the window as a notification.
    SendMessageW(logBox, EM_SETEVENTMASK, 0, SendMessageW(logBox, EM_GETEVENTMASK, 0, 0) | ENM_MOUSEEVENTS);
    // The notification area shows small icons at the taskbar's scale, with one monitor the window's.
    trayIcon = LoadIconForDpi(IDI_APP, SM_CXSMICON, f.Dpi());
    tray.Add(hwnd, kTrayId, trayIcon.get(), kTitle, WM_TRAY);
    AskForEarlyTurnAtSessionEnd();
    OpenSequences();
    StartStartupWorker();
}

bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (msg == WM_TRAY) {
        switch (LOWORD(lp)) {
        case WM_LBUTTONDBLCLK:
        case NIN_KEYSELECT:  // Enter or Space on the icon
            ShowMainWindow();
            break;
        case WM_RBUTTONUP:
            // A version-4 shell follows the release with WM_CONTEXTMENU: one menu, not two.
            if (!tray.Version4()) {
                POINT pt;
                GetCursorPos(&pt);
                ShowTrayMenu(pt);
            }
            break;
        case WM_CONTEXTMENU:  // the right click, Shift+F10 or the menu key; wParam is the anchor
            if (tray.Version4()) ShowTrayMenu(POINT{GET_X_LPARAM(wp), GET_Y_LPARAM(wp)});
            break;
        }
        *result = 0;
        return true;
    }
    if (msg == WM_DPICHANGED) {
        UniqueIcon icon = LoadIconForDpi(IDI_APP, SM_CXSMICON, HIWORD(wp));
        tray.SetIcon(icon.get());
        trayIcon = std::move(icon);
        return false;  // the form lays itself out for the new DPI
    }
    if (msg == WM_QUERYENDSESSION) {
        *result = AgreeToSessionEnd() ? TRUE : FALSE;
        return true;
    }
    if (msg == WM_ENDSESSION) {
        EndSession(wp != FALSE);
        *result = 0;
        return true;
    }
    if (msg == TrayIcon::TaskbarCreatedMessage()) {
        if (!Exiting) tray.Readd();
        *result = 0;
        return true;
    }
    if (msg == ActivateMessage()) {
        ShowMainWindow();
        *result = 0;
        return true;
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->idFrom == IdLogBox && hdr->code == EN_MSGFILTER &&
            reinterpret_cast<MSGFILTER*>(lp)->msg == WM_RBUTTONUP) {
            ShowLogBoxMenu();
            *result = 0;  // the box goes on with its own handling
            return true;
        }
    }
    return false;
}

bool OnCloseRequest() {
    Form& f = mainWindow->form;
    if (!Exiting) ShowBalloon(f.Caption(), L"如果要退出请右击托盘图标～", 1, 2000);
    ShowWindow(f.Handle(), SW_HIDE);
    return Exiting != 0;
}

}  // namespace

std::wstring MainWindowClassName() {
    // FNV-1a of the directory, so each installation has a window class of its own.
    std::wstring dir = RunDirectory();
    uint32_t hash = 2166136261u;
    for (wchar_t c : dir) {
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        hash = (hash ^ (uint32_t)c) * 16777619u;
    }
    wchar_t name[64];
    wsprintfW(name, L"VelmoBotRun.Main.%08X", hash);
    return name;
}

UINT ActivateMessage() {
    static UINT message = RegisterWindowMessageW(L"VelmoBotRun.Activate");
    return message;
}

const wchar_t* VersionText() { return VELMO_VERSION_WTEXT; }

bool CreateMainWindow() {
    // Before the window's creation starts the start-up worker, the first that may call them.
    SetControlHooks(MainWindowControlHooks());
    static std::wstring className;
    className = MainWindowClassName();
    mainWindow = std::make_unique<MainWindow>(className.c_str());
    BuildMenu();
    MainWindow& w = *mainWindow;
    Form& f = w.form;
    f.onCreated = OnCreated;
    f.onCloseRequest = OnCloseRequest;
    f.onMessage = OnMessage;
    f.onDestroy = [] {
        SetLogBox(nullptr);
        tray.Remove();
        PostQuitMessage(0);
    };
    w.startButton.onClick = [] { RequestStart(); };
    w.stopButton.onClick = [] { RequestStop(); };
    w.cloudButton.onClick = [] { OpenCloudPage(); };
    w.miraiButton.onClick = [] { ToggleConsoleWindow(MiraiService); };
    w.velmoButton.onClick = [] { ToggleConsoleWindow(VelmoService); };
    w.settingsButton.onClick = [] { OpenSettings(MainWindowHandle()); };
    if (!f.Create(nullptr, true)) {
        mainWindow.reset();
        return false;
    }
    return true;
}

namespace {

// The main window while its window exists.
MainWindow* LiveMainWindow() { return mainWindow && mainWindow->form.Handle() ? mainWindow.get() : nullptr; }

}  // namespace

Form* MainForm() { return LiveMainWindow() ? &mainWindow->form : nullptr; }
PopupMenu& MainMenu() { return menu; }
HWND MainWindowHandle() { return mainWindow ? mainWindow->form.Handle() : nullptr; }

void ApplyControlInputs(const ControlInputs& in) {
    MainWindow* w = LiveMainWindow();
    if (!w) return;
    ControlOutputs out = ComputeControlState(in, w->miraiButton.Tag(), w->velmoButton.Tag());
    w->startButton.SetDisabled(out.startDisabled);
    w->stopButton.SetDisabled(out.stopDisabled);
    w->cloudButton.SetVisible(out.cloudVisible);
    w->cloudButton.SetDisabled(out.cloudDisabled);
    w->miraiButton.SetDisabled(out.miraiDisabled);
    w->velmoButton.SetDisabled(out.velmoDisabled);
    w->miraiButton.SetCaption(out.miraiCaption);
    w->velmoButton.SetCaption(out.velmoCaption);
    w->settingsButton.SetDisabled(out.settingsDisabled);
    MenuItemState* cloud = menu.Find(L"打开云管理");
    cloud->visible = out.cloudVisible;
    cloud->disabled = out.cloudDisabled;
    MenuItemState* miraiItem = menu.Find(L"显示 Mirai");
    miraiItem->disabled = out.miraiDisabled;
    miraiItem->caption = out.miraiCaption;
    MenuItemState* velmoItem = menu.Find(L"显示 Velmo");
    velmoItem->disabled = out.velmoDisabled;
    velmoItem->caption = out.velmoCaption;
    menu.Find(L"退出后台管理")->disabled = false;
    // In the order of use: 启动 when it can be used, else 停止, and so on.
    w->form.SettleFocus();
}

void LockMainControls() {
    MainWindow* w = LiveMainWindow();
    if (!w) return;
    for (PictureButton* b : {&w->startButton, &w->stopButton, &w->cloudButton, &w->miraiButton, &w->velmoButton,
                             &w->settingsButton})
        b->SetDisabled(true);
    for (const wchar_t* name : {L"打开云管理", L"显示 Mirai", L"显示 Velmo", L"退出后台管理"})
        menu.Find(name)->disabled = true;
}

void DisableMainConsoleButton(int serviceIndex) {
    if (MainWindow* w = LiveMainWindow()) (serviceIndex == VelmoService ? w->velmoButton : w->miraiButton).SetDisabled(true);
}

bool ShowBalloon(const std::wstring& title, const std::wstring& text, int iconKind, UINT timeoutMs) {
    bool shown = false;
    RunOnUiThread([&] { shown = tray.ShowBalloon(title, text, iconKind, timeoutMs); });
    return shown;
}

HICON MainTrayIcon() { return trayIcon.get(); }

void OpenCloudPage() {
    if (!CloudSet) return;
    std::wstring address = CurrentConfig().CloudUrl;
    // The shell's "open" would as well run a program or open a file named here; the address
    // comes from a file anyone can edit, so only web addresses are handed on.
    if (!IsWebAddress(address)) {
        AppendLog(L"！　云管理地址不是 http:// 或 https:// 网址，未打开", LogWarning);
        return;
    }
    ShellExecuteW(nullptr, L"open", address.c_str(), L"", L"", SW_SHOWNORMAL);
}

void DispatchUiMessage(MSG& msg) {
    HWND main = MainWindowHandle();
    if (main && IsDialogMessageW(main, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}
