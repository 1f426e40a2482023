#include "app/MainWindow.h"

#include <richedit.h>

#include <array>
#include <memory>

#include "app/CloudPage.h"
#include "app/ExitPath.h"
#include "app/MainMenu.h"
#include "app/MainWindowControlHooks.h"
#include "app/MainWindowDesign.h"
#include "app/MainWindowIds.h"
#include "app/ServiceControls.h"
#include "app/SettingsWindow.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "app/TrayEvents.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "services/ControlHooks.h"
#include "services/Probes.h"
#include "services/Sequences.h"
#include "services/ServiceState.h"
#include "ui/Dpi.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/TextControls.h"
#include "VelmoVersion.h"

namespace {

// The main window's form and its controls, each looked up once by its form name.
struct MainWindow {
    explicit MainWindow(const wchar_t* className) : form(MainWindowDesign(className)) {
        for (int index = 0; index < ServiceCount; ++index)
            consoleButtons[index] = &form.Require<PictureButton>(ServiceControlTable[index].ConsoleButton);
    }

    Form form;
    PictureButton& startButton = form.Require<PictureButton>(L"按钮启动");
    PictureButton& stopButton = form.Require<PictureButton>(L"按钮停止");
    PictureButton& cloudButton = form.Require<PictureButton>(L"按钮云管理");
    // Each service's, in the table's order.
    std::array<PictureButton*, ServiceCount> consoleButtons{};
    PictureButton& settingsButton = form.Require<PictureButton>(L"按钮设置");
    RichEditBox& logBox = form.Require<RichEditBox>(L"编辑框日志");
};

std::unique_ptr<MainWindow> mainWindow;

// The log box is made once the window shows (its library is the slowest part of the window),
// and before anything can write to it.
void OnControlsCreated() {
    HWND logBox = mainWindow->logBox.Handle();
    ConfigureLogBox(logBox);
    InstallLogBoxProc(logBox);
    // A trim renews the box by asking the control to replace its window.
    SetLogBox(mainWindow->logBox);
    // The right button's release reaches the window as a notification.
    SendMessageW(logBox, EM_SETEVENTMASK, 0, SendMessageW(logBox, EM_GETEVENTMASK, 0, 0) | ENM_MOUSEEVENTS);
}

// What start-up does once the window is shown and drawn: none of it is seen before the window,
// and the shell's icon and a new thread would only keep the window from showing.
void AfterShown(const std::function<void()>& beforeWorker) {
    Form& f = mainWindow->form;
    HWND hwnd = f.Handle();
    UpdateWindow(hwnd);
    AddTrayIcon(hwnd, f.Dpi());
    AskForEarlyTurnAtSessionEnd();
    OpenSequences();
    if (beforeWorker) beforeWorker();
    StartStartupWorker();
}

bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    if (HandleTrayMessage(mainWindow->form.Handle(), msg, wp, lp, result)) return true;
    if (msg == WM_QUERYENDSESSION) {
        *result = AgreeToSessionEnd() ? TRUE : FALSE;
        return true;
    }
    if (msg == WM_ENDSESSION) {
        EndSession(wp != FALSE);
        *result = 0;
        return true;
    }
    if (msg == ActivateMessage()) {
        ShowMainWindow();
        *result = 0;
        return true;
    }
    return false;
}

bool OnCloseRequest() {
    Form& f = mainWindow->form;
    if (!Exiting) ShowBalloon(f.Caption(), L"如果要退出请右击托盘图标～", 1, 2000);
    ShowWindow(f.Handle(), SW_HIDE);
    return Exiting != 0;
}

// The main window while its window exists.
MainWindow* LiveMainWindow() { return mainWindow && mainWindow->form.Handle() ? mainWindow.get() : nullptr; }

}  // namespace

const wchar_t* VersionText() { return VELMO_VERSION_WTEXT; }

bool CreateMainWindow(const std::function<void()>& onShown, const std::function<void()>& beforeWorker) {
    // Before the window's creation starts the start-up worker, the first that may call them.
    SetControlHooks(MainWindowControlHooks());
    static std::wstring className;
    className = MainWindowClassName();
    mainWindow = std::make_unique<MainWindow>(className.c_str());
    if (!CreateMainMenu()) {
        mainWindow.reset();
        return false;
    }
    MainWindow& w = *mainWindow;
    Form& f = w.form;
    f.onShown = onShown;
    f.onControlsCreated = OnControlsCreated;
    f.onCloseRequest = OnCloseRequest;
    f.onMessage = OnMessage;
    f.onDestroy = [] {
        SetLogBox(nullptr);
        RemoveTrayIcon();
        PostQuitMessage(0);
    };
    w.startButton.onClick = [] { RequestStart(); };
    w.stopButton.onClick = [] { RequestStop(); };
    w.cloudButton.onClick = [] { OpenCloudPage(); };
    for (int index = 0; index < ServiceCount; ++index)
        w.consoleButtons[index]->onClick = [index] { ToggleConsoleWindow(index); };
    w.settingsButton.onClick = [] { OpenSettings(MainWindowHandle()); };
    w.logBox.onRightButtonUp = [] { ShowLogBoxMenu(MainWindowHandle()); };
    if (!f.Create(nullptr, true)) {
        mainWindow.reset();
        return false;
    }
    AfterShown(beforeWorker);
    return true;
}

Form* MainForm() { return LiveMainWindow() ? &mainWindow->form : nullptr; }
HWND MainWindowHandle() { return mainWindow ? mainWindow->form.Handle() : nullptr; }

void ShowMainWindow() {
    if (Exiting) return;
    HWND hwnd = mainWindow->form.Handle();
    ShowWindow(hwnd, IsIconic(hwnd) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(hwnd);
}

void ApplyControlInputs(const ControlInputs& in) {
    MainWindow* w = LiveMainWindow();
    if (!w) return;
    ConsoleTags tags;
    for (int index = 0; index < ServiceCount; ++index) tags[index] = w->consoleButtons[index]->Tag();
    ControlOutputs out = ComputeControlState(in, tags);
    w->startButton.SetDisabled(out.startDisabled);
    w->stopButton.SetDisabled(out.stopDisabled);
    w->cloudButton.SetVisible(out.cloudVisible);
    w->cloudButton.SetDisabled(out.cloudDisabled);
    for (int index = 0; index < ServiceCount; ++index)
        w->consoleButtons[index]->SetDisabled(out.*ServiceControlTable[index].ButtonDisabled);
    for (int index = 0; index < ServiceCount; ++index)
        w->consoleButtons[index]->SetCaption(out.*ServiceControlTable[index].Caption);
    w->settingsButton.SetDisabled(out.settingsDisabled);
    ApplyMenuState(out);
    // In the order of use: 启动 when it can be used, else 停止, and so on.
    w->form.SettleFocus();
}

void LockMainControls() {
    MainWindow* w = LiveMainWindow();
    if (!w) return;
    for (PictureButton* b : {&w->startButton, &w->stopButton, &w->cloudButton}) b->SetDisabled(true);
    for (PictureButton* b : w->consoleButtons) b->SetDisabled(true);
    w->settingsButton.SetDisabled(true);
    LockMainMenu();
}

void DisableMainConsoleButton(int serviceIndex) {
    MainWindow* w = LiveMainWindow();
    if (w && serviceIndex >= 0 && serviceIndex < ServiceCount) w->consoleButtons[serviceIndex]->SetDisabled(true);
}

void DispatchUiMessage(MSG& msg) {
    HWND main = MainWindowHandle();
    if (main && IsDialogMessageW(main, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}
