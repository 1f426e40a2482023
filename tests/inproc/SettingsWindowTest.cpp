// The settings window, opened through OpenSettings as the Settings button does and driven from
// inside its modal loop; each test works in a folder of its own that stands for the program's.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplySettings.h"
#include "app/ExitPath.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "app/SettingsWindow.h"
#include "app/SettingsWindowIds.h"
#include "app/Startup.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "config/AppConfig.h"
#include "config/ConfigTestHooks.h"
#include "inproc/FormControls.h"
#include "inproc/TestDataObject.h"
#include "inproc/UiScript.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "services/ServiceState.h"
#include "services/ServiceTestHooks.h"
#include "services/ServiceWork.h"
#include "support/ImageSize.h"
#include "support/RunStateReset.h"
#include "support/ServiceTestSupport.h"
#include "support/TempDir.h"
#include "ui/DropTarget.h"
#include "ui/Form.h"
#include "ui/PictureButton.h"
#include "ui/TextControls.h"

using uitest::FindMessageBoxes;
using uitest::NamedControl;
using uitest::StaticTexts;
using uitest::TestDataObject;
using uitest::UiScript;
using Step = UiScript::Step;

namespace {

// Title of the failure message; FindMessageBoxes matches on it in ExpectFailure, NoMessageBox and
// Rescue, so only the window's own failure messages are counted or dismissed.
const wchar_t* const kBoxTitle = L"保存失败";
// ExpectFailure looks for each failure text, whole and exact, among the message's static texts;
// SaveChecksInOrder also compares these pointers with a case's failure to choose the field that
// should get the focus.
const wchar_t* const kMiraiMissing = L"不存在 Mirai mcl 运行文件";
const wchar_t* const kVelmoMissing = L"不存在 Velmo 运行文件";
const wchar_t* const kBadAddress = L"云管理地址必须是格式正确的网址";
const wchar_t* const kNotGbk = L"设置中含有无法保存的字符（只能保存 GBK 字符）";
const wchar_t* const kWriteFailed = L"无法写入配置文件 VelmoBotRun.ini";
// Names the controls are looked up by, through Box and Form::Find.
const wchar_t* const kMirai = L"编辑框Mirai";
const wchar_t* const kVelmo = L"编辑框Velmo";
const wchar_t* const kWeb = L"编辑框Web";
const wchar_t* const kToggle = L"选择框自动启动";
// The toggle's caption in each state: its Tag followed by the state, so ExpectToggle can check the
// caption and the checked flag together.
const wchar_t* const kOff = L"启动时自动启动 Velmo （关）";
const wchar_t* const kOn = L"启动时自动启动 Velmo （开）";

// The exact bytes expected in the file: the section line, then the four keys in this order, every
// line ended with CR LF and the text converted to GBK. IniBytes(L"", L"", L"", false) gives
// "[VelmoBotRun]\r\nMiraiPath=\r\nVelmoPath=\r\nCloudUrl=\r\nAutoVelmo=0\r\n", the file found
// after the window opens with none present.
std::string IniBytes(const std::wstring& mirai, const std::wstring& velmo, const std::wstring& cloud, bool autoStart) {
    return "[VelmoBotRun]\r\nMiraiPath=" + Utf16ToGbk(mirai) + "\r\nVelmoPath=" + Utf16ToGbk(velmo) +
           "\r\nCloudUrl=" + Utf16ToGbk(cloud) + "\r\nAutoVelmo=" + (autoStart ? "1" : "0") + "\r\n";
}

// Dereferences SettingsForm without a check, so it is only called from steps that have already
// seen the window open.
Form& Window() { return *SettingsForm(); }
template <class T = Control>
T& Box(const wchar_t* name) {
    return NamedControl<T>(SettingsForm(), name);
}

// ---- steps ----

Step Opened() {
    // Returns true on its first run, so it only records a failure when the window is not open as
    // the script begins; it never waits.
    return [] {
        EXPECT_NE(SettingsForm(), nullptr);
        return true;
    };
}
Step Do(std::function<void()> action) {
    return [action] {
        // Returning false leaves the step to be tried again, so the action runs only once the form
        // exists.
        if (!SettingsForm()) return false;
        action();
        return true;
    };
}
Step SetBox(const wchar_t* name, std::wstring text) {
    // Sets the text directly: no keystrokes reach the box, so nothing of its key handling is
    // exercised.
    return Do([name, text] { Box<EditBox>(name).SetText(text); });
}
// As a user's click arrives: the button takes the focus and notifies the form.
Step Click(const wchar_t* name) {
    // Posted, not sent: the click is handled by the modal loop after the step returns, so a Save
    // that shows a message or closes the window does not run inside the step.
    return Do([name] { PostMessageW(Box(name).Handle(), BM_CLICK, 0, 0); });
}
// A key pressed and released on the focused box, through the window's modal loop, only while
// the window is in the foreground. Space goes in back to back, each key as that loop takes it
// (the dialog keys first): a button loses a press when its capture goes between the two, as it
// does when another test's window takes the foreground. Enter and Esc, which may save or close
// the window, are posted, so the loop running this step is not entered again from inside it.
Step Key(const wchar_t* focusedBox, WPARAM key) {
    return [focusedBox, key] {
        if (!SettingsForm()) return false;
        // Keys are sent only with the window in front; otherwise it is brought forward and the
        // step is tried again.
        HWND window = Window().Handle();
        if (GetForegroundWindow() != window) {
            SetForegroundWindow(window);
            return false;
        }
        HWND box = Box(focusedBox).Handle();
        SetFocus(box);
        // The lParam values are as the system fills them: a repeat count of 1, and for the release
        // bits 30 and 31 set (key was down, now going up).
        MSG down{box, WM_KEYDOWN, key, 1}, up{box, WM_KEYUP, key, (LPARAM)0xC0000001};
        for (MSG* m : {&down, &up}) {
            // Posting lets the modal loop take Enter or Esc after the step has returned.
            if (key == VK_RETURN || key == VK_ESCAPE) {
                PostMessageW(m->hwnd, m->message, m->wParam, m->lParam);
            } else if (!IsDialogMessageW(window, m)) {
                TranslateMessage(m);
                DispatchMessageW(m);
            }
        }
        return true;
    };
}
// Waits for the failure message, checks it and dismisses it as the user would.
Step ExpectFailure(const wchar_t* text) {
    return [text] {
        // No message yet means the step is tried again; once there, the rest is checked once.
        std::vector<HWND> boxes = FindMessageBoxes(kBoxTitle);
        if (boxes.empty()) return false;
        // More than one message with this title fails the test.
        EXPECT_EQ(boxes.size(), 1u);
        HWND box = boxes[0];
        // With the window already gone the owner check fails too, so a message left after a close
        // shows up as two failures.
        HWND settings = SettingsForm() ? SettingsForm()->Handle() : nullptr;
        EXPECT_NE(settings, nullptr) << "the window stays open while the message shows";
        EXPECT_EQ(GetWindow(box, GW_OWNER), settings);
        EXPECT_FALSE(IsWindowEnabled(settings)) << "the message is modal to the settings window";
        std::vector<std::wstring> texts = StaticTexts(box);
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::wstring(text)), texts.end())
            << "message: " << testing::PrintToString(texts);
        // The exclamation mark: the system's shared icon sits in one of the statics.
        HICON exclamation = LoadIconW(nullptr, IDI_EXCLAMATION);
        bool hasIcon = false;
        // Every child is asked for its icon; any one returning the exclamation handle is enough.
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            hasIcon = hasIcon || reinterpret_cast<HICON>(SendMessageW(c, STM_GETICON, 0, 0)) == exclamation;
        EXPECT_TRUE(hasIcon);
        // Posted IDOK ends the message box as its OK button would; NoMessageBox then waits until
        // it is gone.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}
// The focus is in the given box. Should another test's window have taken the activation, the
// window is activated again, which gives the focus back where it was.
Step FocusIn(const wchar_t* name) {
    return [name] {
        if (!SettingsForm()) return false;
        // GetActiveWindow is per thread, so this sees only whether the settings window lost the
        // activation within this thread.
        if (GetActiveWindow() != Window().Handle()) {
            SetForegroundWindow(Window().Handle());
            return false;
        }
        // False until the focus has arrived, so the step waits for it.
        return GetFocus() == Box(name).Handle();
    };
}
Step NoMessageBox() {
    // Waits until the dismissed message has been destroyed, so the steps after it find the
    // settings window enabled again.
    return [] { return FindMessageBoxes(kBoxTitle).empty(); };
}
Step ExpectBoxes(std::wstring mirai, std::wstring velmo, std::wstring web) {
    // Captures by value, as the step runs later, after this function has returned.
    return Do([=] {
        EXPECT_EQ(Box<EditBox>(kMirai).Text(), mirai);
        EXPECT_EQ(Box<EditBox>(kVelmo).Text(), velmo);
        EXPECT_EQ(Box<EditBox>(kWeb).Text(), web);
    });
}
Step ExpectToggle(bool checked) {
    return Do([checked] {
        // The checked state and the caption are checked together: they must always change as one.
        EXPECT_EQ(Box<PictureButton>(kToggle).Checked(), checked);
        EXPECT_EQ(Box(kToggle).Caption(), checked ? kOn : kOff);
    });
}

// Given to UiScript with the timeout: it dismisses any failure message first, which the settings
// window waits on while modal, then closes the window so OpenSettings can return.
void Rescue() {
    for (HWND box : FindMessageBoxes(kBoxTitle)) PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (Form* f = SettingsForm()) f->Close();
}

class SettingsWindowTest : public testing::Test {
protected:
    // Builds two run files, a batch file for Mirai and a file beginning "MZ" for Velmo, and points
    // the run directory at the test's folder; no INI file is written, so each test starts without
    // one unless it writes it itself.
    void SetUp() override {
        // A Chinese folder name: the path goes through the INI file as code page 936.
        CreateDirectoryW(Path(L"机器人").c_str(), nullptr);
        CreateDirectoryW(Path(L"velmo").c_str(), nullptr);
        CreateDirectoryW(Path(L"folder").c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(Mirai(), "@echo off\r\n"));
        ASSERT_TRUE(WriteFileBytes(Velmo(), "MZ"));
        // IniPath and the run files resolve under this folder from here on; TearDown sets it back
        // with an empty path.
        SetRunDirectoryForTests(dir_.Path());
        ResetConfigState();
        ResetRunState();
        // The pointer must not rest on a button: hovering changes how it is drawn.
        SetCursorPos(0, 0);
    }
    void TearDown() override {
        // The state is reset on both sides, so no test sees another's settings or services.
        SetRunDirectoryForTests(L"");
        ResetConfigState();
        ResetRunState();
    }

    // Every path the tests use lies inside this test's own folder.
    std::wstring Path(const std::wstring& relative) const { return dir_ / relative; }
    std::wstring Ini() const { return Path(L"VelmoBotRun.ini"); }
    std::wstring Mirai() const { return Path(L"机器人\\mcl.cmd"); }
    std::wstring Velmo() const { return Path(L"velmo\\velmo.exe"); }

    // Opens the window as the Settings button does and runs the steps in its modal loop.
    // True when every step ran and the window closed by itself.
    bool RunSettings(std::vector<Step> steps) {
        // Made before OpenSettings, which runs the window's modal loop and returns only when the
        // window has closed; the steps are run from inside that loop, 30000 ms at most.
        UiScript script(std::move(steps), Rescue, 30000);
        OpenSettings();
        // Once OpenSettings returns, the form must already be gone.
        EXPECT_EQ(SettingsForm(), nullptr);
        // A timed-out run counts as failed even when its steps have finished.
        return script.Finished() && !script.TimedOut();
    }

    // A fresh temporary folder for each test.
    TempDir dir_{L"settings"};
};

// Checks the settings held in memory; the file is checked on its own with ReadFileBytes.
void ExpectConfig(const std::wstring& mirai, const std::wstring& velmo, const std::wstring& cloud, bool autoStart) {
    AppConfig c = CurrentConfig();
    EXPECT_EQ(c.MiraiPath, mirai);
    EXPECT_EQ(c.VelmoPath, velmo);
    EXPECT_EQ(c.CloudUrl, cloud);
    EXPECT_EQ(c.AutoVelmo, autoStart);
}

// ---- the window as designed ----

// Pixels in a bitmap of our own: a button drawn by the form, or what a window shows.
class Canvas {
public:
    // A memory DC with a bitmap in the screen's format, so GetPixel reads what was drawn into it
    // at the screen's colour depth.
    Canvas(int width, int height) : w_(width), h_(height) {
        HDC screen = GetDC(nullptr);
        dc_ = CreateCompatibleDC(screen);
        bmp_.reset(CreateCompatibleBitmap(screen, w_, h_));
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc_, bmp_.get());
    }
    // The old bitmap is put back before DeleteDC, so the bitmap is no longer selected anywhere
    // when bmp_ releases it after this body.
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    // Copying would delete the same DC twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return dc_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
    // Scans every pixel of r, right and bottom edges excluded, and stops at the first match.
    bool Has(COLORREF color, const RECT& r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (GetPixel(dc_, x, y) == color) return true;
        return false;
    }
    bool Has(COLORREF color) const { return Has(color, {0, 0, w_, h_}); }
    int Width() const { return w_; }
    int Height() const { return h_; }

private:
    int w_, h_;
    HDC dc_ = nullptr;
    UniqueBitmap bmp_;
    HGDIOBJ old_ = nullptr;
};

// A button as the form draws it, in the given owner-draw state.
std::unique_ptr<Canvas> DrawButton(Form& f, Control& c, UINT state) {
    // The button's own client size: the canvas has the size the form would draw into.
    RECT r;
    GetClientRect(c.Handle(), &r);
    auto canvas = std::make_unique<Canvas>(r.right, r.bottom);
    // Filled as the system would for an owner-draw button, but with the canvas's DC, so the form
    // paints into the test's bitmap; state carries the ODS_ flags.
    DRAWITEMSTRUCT item{ODT_BUTTON, (UINT)c.Id(), 0, ODA_DRAWENTIRE, state, c.Handle(), canvas->Dc(), r, 0};
    // Sent to the form, not to the button: an owner-draw button is painted by its parent on
    // WM_DRAWITEM; hover state set on the button beforehand shows in the drawing.
    SendMessageW(f.Handle(), WM_DRAWITEM, (WPARAM)c.Id(), reinterpret_cast<LPARAM>(&item));
    return canvas;
}

// The client area of a window as it shows it, its children included.
std::unique_ptr<Canvas> CaptureClient(HWND hwnd) {
    // Repaints the window and every child at once, so the screen shows the current state before it
    // is copied.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    RECT r;
    GetClientRect(hwnd, &r);
    auto canvas = std::make_unique<Canvas>(r.right, r.bottom);
    HDC dc = GetDCEx(hwnd, nullptr, DCX_CACHE);  // without DCX_CLIPCHILDREN: the children's pixels too
    // Copies from the screen, so whatever covers the window would be copied too; the layout test
    // makes the window topmost around this call.
    BitBlt(canvas->Dc(), 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(hwnd, dc);
    return canvas;
}


// The designed place, class, text and font of one control.
struct Placed {
    const wchar_t* name;
    const wchar_t* className;
    RECT rect;  // x, y, right, bottom in the client area
    const wchar_t* text;
    // Negative: a LOGFONT character height in pixels, as WM_GETFONT reports it back.
    int fontHeight;
};

// The name is cut at 64 characters and stays empty if the call fails.
std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = L"";
    GetClassNameW(hwnd, name, 64);
    return name;
}

TEST_F(SettingsWindowTest, WindowControlsAndColoursAsDesigned) {
    // The order counts: controls[3] is the Velmo box, whose text colour is checked last.
    const Placed controls[] = {
        {L"透明标签1", L"Static", {16, 16, 376, 40}, L"Mirai mcl 运行文件路径（可用相对路径或直接拖进文件）", -14},
        {kMirai, L"Edit", {16, 48, 376, 80}, L"", -14},
        {L"透明标签2", L"Static", {16, 96, 360, 120}, L"Velmo 运行文件路径（可用相对路径或直接拖进文件）", -14},
        {kVelmo, L"Edit", {16, 128, 376, 160}, L"", -14},
        {L"透明标签3", L"Static", {16, 176, 360, 200}, L"云管理地址（可选、例如  http://127.0.0.1:5700/）", -14},
        {kWeb, L"Edit", {16, 208, 376, 240}, L"", -14},
        {kToggle, L"Button", {16, 264, 266, 296}, kOff, -16},
        {L"按钮保存", L"Button", {176, 320, 264, 352}, L"保存", -16},
        {L"按钮取消", L"Button", {288, 320, 376, 352}, L"取消", -16},
    };
    // Each control's name with the control ID it must carry.
    const std::pair<const wchar_t*, int> ids[] = {{kMirai, IdEditMirai},        {kVelmo, IdEditVelmo},
                                                  {kWeb, IdEditWeb},            {kToggle, IdToggleAutoStart},
                                                  {L"按钮保存", IdButtonSave}, {L"按钮取消", IdButtonCancel}};
    // Another window of the thread, as the main window would be.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    // This window stands for the main window: it shows that OpenSettings disables the thread's
    // other windows while the settings window is open.
    ASSERT_NE(other, nullptr);

    bool ran = RunSettings({
        Opened(),
        Do([&] {
            Form& f = Window();
            HWND hwnd = f.Handle();
            EXPECT_FALSE(IsWindowEnabled(other)) << "modal: the thread's other windows wait";
            EXPECT_EQ(f.Caption(), L"Velmo-Bot 后台服务管理设置");
            RECT r;
            GetWindowRect(hwnd, &r);
            // The outer size, frame and caption included.
            EXPECT_EQ(r.right - r.left, 400);
            EXPECT_EQ(r.bottom - r.top, 396);
            MONITORINFO mi{sizeof mi};
            GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
            // Sums are compared rather than centres, to stay in integers: twice the centre, within
            // 2, is within one pixel. With a work area from 0 to 1920, a window from 760 to 1160
            // gives 1920 on both sides.
            EXPECT_LE(std::abs((r.left + r.right) - (mi.rcWork.left + mi.rcWork.right)), 2) << "centred";
            EXPECT_LE(std::abs((r.top + r.bottom) - (mi.rcWork.top + mi.rcWork.bottom)), 2) << "centred";
            LONG style = GetWindowLongW(hwnd, GWL_STYLE);
            EXPECT_TRUE(style & WS_SYSMENU);
            EXPECT_TRUE(style & WS_CAPTION);
            EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) << std::hex << style;
            EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
            // The caption icon scales with the window's DPI: 32 pixels at 96 dpi, 48 at 144.
            EXPECT_EQ(IconSize(ShownIcon(hwnd, true)).cx, MulDiv(32, f.Dpi(), 96));

            for (const Placed& p : controls) {
                SCOPED_TRACE(testing::PrintToString(std::wstring(p.name)));
                Control* c = f.Find(p.name);
                ASSERT_NE(c, nullptr);
                HWND h = c->Handle();
                // Compared without case, as class names are case-insensitive.
                EXPECT_EQ(_wcsicmp(ClassOf(h).c_str(), p.className), 0) << testing::PrintToString(ClassOf(h));
                RECT cr;
                GetWindowRect(h, &cr);
                // The two corners of the screen rectangle mapped into the window's client
                // coordinates, as the table gives them.
                MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&cr), 2);
                EXPECT_EQ(cr.left, p.rect.left);
                EXPECT_EQ(cr.top, p.rect.top);
                EXPECT_EQ(cr.right, p.rect.right);
                EXPECT_EQ(cr.bottom, p.rect.bottom);
                EXPECT_EQ(c->Caption(), p.text);
                EXPECT_TRUE(IsWindowVisible(h));
                EXPECT_TRUE(IsWindowEnabled(h));
                LOGFONTW lf{};
                // A control without a font of its own returns null here; lf then stays zeroed and
                // the face-name check fails.
                GetObjectW(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
                EXPECT_STREQ(lf.lfFaceName, L"微软雅黑");
                EXPECT_EQ(lf.lfHeight, p.fontHeight);
                EXPECT_EQ(lf.lfWeight, FW_NORMAL);
                EXPECT_EQ(lf.lfCharSet, GB2312_CHARSET);
            }
            // The IDs the form's command handling goes by.
            for (auto [name, id] : ids) EXPECT_EQ(GetDlgCtrlID(Box(name).Handle()), id);
            // The Tag is the caption without its state: kOff is this text followed by "（关）".
            EXPECT_EQ(Box(kToggle).Tag(), L"启动时自动启动 Velmo ");
            EXPECT_FALSE(Box<PictureButton>(kToggle).Checked());

            // What the window shows: labels on the form's colour, edit boxes in their own.
            Box<EditBox>(kVelmo).SetText(L"velmo\\velmo.exe");
            // Tests run side by side; a window of another one must not cover the pixels read.
            SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            std::unique_ptr<Canvas> shot = CaptureClient(hwnd);
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // (4, 4) lies outside every control, which all start at 16.
            EXPECT_EQ(shot->At(4, 4), RGB(54, 74, 101)) << "background";
            for (const Placed& p : controls) {
                SCOPED_TRACE(testing::PrintToString(std::wstring(p.name)));
                const RECT& r = p.rect;
                if (wcscmp(p.className, L"Static") == 0) {
                    // A point in the label's corner, away from its text: the form's colour showing
                    // through proves the label draws transparently.
                    EXPECT_EQ(shot->At(r.right - 2, r.top + 1), RGB(54, 74, 101)) << "transparent";
                    EXPECT_TRUE(shot->Has(RGB(240, 240, 240), r)) << "text colour";
                } else if (wcscmp(p.className, L"Edit") == 0) {
                    // Near the right edge at mid-height, past any text, where only the box's own
                    // background shows.
                    EXPECT_EQ(shot->At(r.right - 6, (r.top + r.bottom) / 2), RGB(43, 57, 79));
                }
            }
            // controls[3] is the Velmo box filled above.
            EXPECT_TRUE(shot->Has(RGB(240, 240, 240), controls[3].rect)) << "the edit box's text colour";
        }),
        Click(L"按钮取消"),
    });
    // The script ran and the Cancel click closed the window.
    EXPECT_TRUE(ran);
    // The other window was disabled only while the settings window was open.
    EXPECT_TRUE(IsWindowEnabled(other)) << "enabled again once the window has closed";
    DestroyWindow(other);
}

TEST_F(SettingsWindowTest, ButtonsDrawTheirColourStatesAndTheCheckedTogglePressedIn) {
    // Hover is made with mouse messages to the button; Focused only by the ODS_FOCUS flag, without
    // moving the focus.
    enum State { Normal, Hover, Focused };
    struct Look {
        const wchar_t* name;
        State state;
        COLORREF text, back;
    };
    // Expected text and background colours per button and state; Save's Hover and Focused colours
    // are the same.
    const Look looks[] = {
        {L"按钮保存", Normal, RGB(230, 230, 230), RGB(45, 63, 85)},
        {L"按钮保存", Hover, RGB(255, 255, 255), RGB(71, 98, 133)},
        {L"按钮保存", Focused, RGB(255, 255, 255), RGB(71, 98, 133)},
        {L"按钮取消", Normal, RGB(230, 230, 230), RGB(45, 63, 85)},
        {L"按钮取消", Hover, RGB(255, 255, 255), RGB(71, 98, 133)},
        {kToggle, Normal, RGB(168, 168, 168), RGB(45, 63, 85)},
        {kToggle, Hover, RGB(250, 250, 250), RGB(55, 102, 149)},
        {kToggle, Focused, RGB(255, 255, 255), RGB(62, 84, 115)},
    };
    bool ran = RunSettings({
        Opened(),
        Do([&] {
            Form& f = Window();
            for (const Look& l : looks) {
                SCOPED_TRACE(testing::PrintToString(std::wstring(l.name)) + " state " + std::to_string(l.state));
                Control& c = Box(l.name);
                // The mouse is moved over the button for the drawing and taken away after it, so
                // each later entry is drawn unhovered.
                if (l.state == Hover) SendMessageW(c.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
                std::unique_ptr<Canvas> drawn = DrawButton(f, c, l.state == Focused ? ODS_FOCUS : 0);
                const Canvas& d = *drawn;
                if (l.state == Hover) SendMessageW(c.Handle(), WM_MOUSELEAVE, 0, 0);
                // A corner and the middle of the right edge, both outside any text, must show the
                // background.
                EXPECT_EQ(d.At(0, 0), l.back);
                EXPECT_EQ(d.At(d.Width() - 1, d.Height() / 2), l.back);
                // Any one pixel in the text colour is enough, as the text is antialiased.
                EXPECT_TRUE(d.Has(l.text)) << "no pixel in the text colour";
            }
            // The focus is a frame of its own, also where its colours equal the hover colours.
            Control& save = Box(L"按钮保存");
            SendMessageW(save.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
            // Both drawn hovered; they differ only in ODS_FOCUS, and Save's hover and focus
            // colours are equal, so every differing pixel belongs to the frame.
            std::unique_ptr<Canvas> hovered = DrawButton(f, save, 0), focused = DrawButton(f, save, ODS_FOCUS);
            SendMessageW(save.Handle(), WM_MOUSELEAVE, 0, 0);
            int framePixels = 0;
            for (int y = 0; y < hovered->Height(); ++y)
                for (int x = 0; x < hovered->Width(); ++x) framePixels += hovered->At(x, y) != focused->At(x, y);
            // More than 40 differing pixels: more than a few stray ones.
            EXPECT_GT(framePixels, 40) << "no focus frame";
            // Checked: drawn pressed in, with a sunken frame around the normal colours.
            PictureButton& toggle = Box<PictureButton>(kToggle);
            // Checked: the edge at x = 0 shows the sunken frame rather than the normal background,
            // while x = 4 lies inside the frame and shows it.
            toggle.SetChecked(true);
            std::unique_ptr<Canvas> drawnPressed = DrawButton(f, toggle, 0);
            const Canvas& pressed = *drawnPressed;
            EXPECT_NE(pressed.At(0, pressed.Height() / 2), RGB(45, 63, 85));
            EXPECT_EQ(pressed.At(4, pressed.Height() / 2), RGB(45, 63, 85));
            // Set back, so the window closes with the toggle as it opened.
            toggle.SetChecked(false);
            std::unique_ptr<Canvas> drawnFlat = DrawButton(f, toggle, 0);
            const Canvas& flat = *drawnFlat;
            // Unchecked: no frame, the normal background reaches the edge.
            EXPECT_EQ(flat.At(0, flat.Height() / 2), RGB(45, 63, 85));
        }),
        Click(L"按钮取消"),
    });
    EXPECT_TRUE(ran);
}

// ---- validation ----

struct ValidationCase {
    // Case name, used as the test's name and in its output.
    const char* name;
    // {M} the Mirai file, {V} the Velmo file, {D} a directory, {X} a path where nothing is.
    const wchar_t *mirai, *velmo, *web;
    // Compared by pointer with the kMiraiMissing and kVelmoMissing constants to pick the focused
    // field.
    const wchar_t* failure;  // null: saved
    const wchar_t *miraiAfter, *velmoAfter, *webAfter;
    // Given only where the message does not tell the field; otherwise it follows from the failure.
    const wchar_t* focused = nullptr;  // the field that has the focus after the message
};

// gtest prints the case by this, in place of its raw bytes.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

const ValidationCase kValidation[] = {
    {"MissingMiraiLeavesTheOtherFieldsUntouched", L"{X}", L"  {V}  ", L"  http://a/  ", kMiraiMissing, L"{X}",
     L"  {V}  ", L"  http://a/  "},
    {"MiraiDirectoryTrimmedBeforeTheCheck", L"  {D}  ", L"{V}", L"http://a/", kMiraiMissing, L"{D}", L"{V}",
     L"http://a/"},
    {"MiraiEmpty", L"", L"{V}", L"http://a/", kMiraiMissing, L"", L"{V}", L"http://a/"},
    {"MissingVelmoAfterMiraiTrimmed", L" {M}", L"{X}", L"  x  ", kVelmoMissing, L"{M}", L"{X}", L"  x  "},
    {"VelmoDirectory", L"{M}", L"{D}", L"http://a/", kVelmoMissing, L"{M}", L"{D}", L"http://a/"},
    {"VelmoWithTrailingBackslash", L"{M}", L"{V}\\", L"http://a/", kVelmoMissing, L"{M}", L"{V}\\", L"http://a/"},
    {"BlanksAroundGoodValuesSavedTrimmed", L"  {M}  ", L"   {V}", L"  http://127.0.0.1:5700/  ", nullptr, L"{M}",
     L"{V}", L"http://127.0.0.1:5700/"},
    {"CapitalisedAddress", L"{M}", L"{V}", L"HTTP://EXAMPLE.COM/", nullptr, L"{M}", L"{V}", L"HTTP://EXAMPLE.COM/"},
    {"SecureAddress", L"{M}", L"{V}", L"https://example.com/", nullptr, L"{M}", L"{V}", L"https://example.com/"},
    // Only what 云管理 will open: http:// or https:// and a host.
    {"JustTheFourLetters", L"{M}", L"{V}", L"hTtP", kBadAddress, L"{M}", L"{V}", L"hTtP"},
    {"SchemeWithoutSlashes", L"{M}", L"{V}", L"http:calc.exe", kBadAddress, L"{M}", L"{V}", L"http:calc.exe"},
    {"NoColonAfterTheLetters", L"{M}", L"{V}", L"httpcalc.exe", kBadAddress, L"{M}", L"{V}", L"httpcalc.exe"},
    {"SchemeWithoutAHost", L"{M}", L"{V}", L" http:// ", kBadAddress, L"{M}", L"{V}", L"http://"},
    {"HostWithAPortAndNoPath", L"{M}", L"{V}", L"HTTP://localhost:5700", nullptr, L"{M}", L"{V}",
     L"HTTP://localhost:5700"},
    {"FtpAddress", L"{M}", L"{V}", L"ftp://example.com/", kBadAddress, L"{M}", L"{V}", L"ftp://example.com/"},
    {"FewerThanFourCharacters", L"{M}", L"{V}", L" htt ", kBadAddress, L"{M}", L"{V}", L"htt"},
    // The address is optional: none at all, or blanks only, is saved as none.
    {"EmptyAddressSaved", L"{M}", L"{V}", L"", nullptr, L"{M}", L"{V}", L""},
    {"BlankAddressTrimmedToNoneAndSaved", L"{M}", L"{V}", L"    ", nullptr, L"{M}", L"{V}", L""},
    {"AddressNotAtTheStart", L"{M}", L"{V}", L"www.http.cn", kBadAddress, L"{M}", L"{V}", L"www.http.cn"},
    // {K}: an existing run file whose folder name has no code-page-936 form.
    {"MiraiNotGbk", L" {K} ", L"{X}", L"x", kNotGbk, L"{K}", L"{X}", L"x", kMirai},
    {"VelmoNotGbk", L"{M}", L"{K}", L"x", kNotGbk, L"{M}", L"{K}", L"x", kVelmo},
    {"AddressNotGbk", L"{M}", L"{V}", L"http://\uD55C/", kNotGbk, L"{M}", L"{V}", L"http://\uD55C/", kWeb},
    // Line breaks of every kind go before the trim and the check; none reaches the file.
    {"LineBreaksInEveryField", L"\r\n {M}\n", L"{V}\r", L"http://y/\nAutoVelmo=1\r\n[Other]\n\r", nullptr, L"{M}",
     L"{V}", L"http://y/AutoVelmo=1[Other]"},
    {"LineBreaksGoBeforeTheCheck", L"{M}\n\n", L"{X}\r\n", L"x", kVelmoMissing, L"{M}", L"{X}", L"x"},
};

// Adds a folder whose name has no code-page-936 form, with an existing run file in it, for the {K}
// cases.
class ValidationTest : public SettingsWindowTest, public testing::WithParamInterface<ValidationCase> {
protected:
    void SetUp() override {
        SettingsWindowTest::SetUp();
        CreateDirectoryW(Path(L"\uD55C").c_str(), nullptr);
        ASSERT_TRUE(WriteFileBytes(Korean(), "MZ"));
    }
    std::wstring Korean() const { return Path(L"\uD55C\\run.exe"); }
    // Every occurrence of each mark is replaced by its path under the test's folder.
    std::wstring Expand(std::wstring text) const {
        const std::pair<std::wstring, std::wstring> marks[] = {
            {L"{M}", Mirai()}, {L"{V}", Velmo()}, {L"{D}", Path(L"folder")}, {L"{X}", Path(L"nothing.cmd")},
            {L"{K}", Korean()}};
        for (const auto& [mark, value] : marks)
            for (size_t at; (at = text.find(mark)) != std::wstring::npos;) text.replace(at, mark.size(), value);
        return text;
    }
};

TEST_P(ValidationTest, SaveChecksInOrder) {
    const ValidationCase& c = GetParam();
    // The address is never expanded: no address in the table contains a mark.
    std::wstring miraiAfter = Expand(c.miraiAfter), velmoAfter = Expand(c.velmoAfter), webAfter = c.webAfter;
    std::vector<Step> steps = {
        Opened(),
        SetBox(kMirai, Expand(c.mirai)),
        SetBox(kVelmo, Expand(c.velmo)),
        SetBox(kWeb, c.web),
        Click(L"按钮保存"),
    };
    // A failing save keeps the window open, so the test checks the message, its end, the focus and
    // the fields, then cancels; a good save closes the window and nothing follows it.
    if (c.failure) {
        steps.push_back(ExpectFailure(c.failure));
        steps.push_back(NoMessageBox());
        // The user goes on in the field that failed.
        steps.push_back(FocusIn(c.focused                   ? c.focused
                                : c.failure == kMiraiMissing ? kMirai
                                : c.failure == kVelmoMissing ? kVelmo
                                                             : kWeb));
        steps.push_back(ExpectBoxes(miraiAfter, velmoAfter, webAfter));
        steps.push_back(Click(L"按钮取消"));
    }
    EXPECT_TRUE(RunSettings(steps));
    if (c.failure) {
        // With no file before the test, the file holds only what opening the window wrote: the
        // four keys, empty.
        EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(L"", L"", L"", false)) << "nothing saved";
        ExpectConfig(L"", L"", L"", false);
    } else {
        EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(miraiAfter, velmoAfter, webAfter, false));
        ExpectConfig(miraiAfter, velmoAfter, webAfter, false);
        // The settings are applied once the window has closed: both paths are valid, and CloudSet
        // is 1 only with an address saved.
        EXPECT_EQ(Slot(MiraiService).PathValid, 1);
        EXPECT_EQ(Slot(VelmoService).PathValid, 1);
        EXPECT_EQ(CloudSet, webAfter.empty() ? 0 : 1);
    }
}

// Each test is named after its case.
INSTANTIATE_TEST_SUITE_P(Settings, ValidationTest, testing::ValuesIn(kValidation),
                         [](const testing::TestParamInfo<ValidationCase>& i) { return std::string(i.param.name); });

// ---- a save the file refuses ----

enum class Blocked { ReadOnlyFile, IniIsADirectory, TemporaryFileBlocked, HeldByAnotherProgram };

void PrintTo(Blocked b, std::ostream* os) {
    // Indexed by the enum's value, so the order must follow the declaration.
    const char* names[] = {"ReadOnlyFile", "IniIsADirectory", "TemporaryFileBlocked", "HeldByAnotherProgram"};
    *os << names[(int)b];
}

class WriteFailureTest : public SettingsWindowTest, public testing::WithParamInterface<Blocked> {};

TEST_P(WriteFailureTest, SaysSoStaysOpenAndChangesNeitherFileNorSettings) {
    // The old settings differ from the new in every key, AutoVelmo included, so any part written
    // would show.
    const std::string file = IniBytes(L"old.cmd", L"old.exe", L"http://old/", true);
    const bool iniIsFile = GetParam() != Blocked::IniIsADirectory;
    if (iniIsFile) {
        ASSERT_TRUE(WriteFileBytes(Ini(), file));
    } else {
        ASSERT_TRUE(CreateDirectoryW(Ini().c_str(), nullptr));
    }
    UniqueFile held;
    if (GetParam() == Blocked::ReadOnlyFile) {
        ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
    }
    if (GetParam() == Blocked::TemporaryFileBlocked) {
        // A directory takes the name of the INI file with ".new" added, so no file of that name
        // can be created beside it.
        ASSERT_TRUE(CreateDirectoryW((Ini() + L".new").c_str(), nullptr));
    }
    if (GetParam() == Blocked::HeldByAnotherProgram) {
        // Open for reading and sharing only reading, as an editor that locks the file would.
        held.reset(CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        // held keeps the file open until it is reset, after the window has closed.
        ASSERT_TRUE(held);
    }
    bool ran = RunSettings({
        Opened(),
        SetBox(kMirai, Mirai()),
        SetBox(kVelmo, Velmo()),
        SetBox(kWeb, L"http://new/"),
        Click(L"按钮保存"),
        ExpectFailure(kWriteFailed),
        NoMessageBox(),
        ExpectBoxes(Mirai(), Velmo(), L"http://new/"),
        Click(L"按钮取消"),
    });
    EXPECT_TRUE(ran);
    // Closed before the file is read and its attributes are changed.
    held.reset();
    const DWORD attributes = GetFileAttributesW(Ini().c_str());
    if (iniIsFile) {
        EXPECT_EQ(ReadFileBytes(Ini()), file);
        ExpectConfig(L"old.cmd", L"old.exe", L"http://old/", true);
        // The read-only flag is left as it was.
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, GetParam() == Blocked::ReadOnlyFile)
            << "the read-only attribute is kept";
        // Cleared again, as DeleteFileW refuses a read-only file.
        SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_NORMAL);
    } else {
        // The directory standing for the INI file is still there, and nothing was loaded from it.
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
        ExpectConfig(L"", L"", L"", false);
    }
}

// Names each instance after its Blocked value.
std::string BlockedName(const testing::TestParamInfo<Blocked>& i) { return testing::PrintToString(i.param); }

INSTANTIATE_TEST_SUITE_P(Settings, WriteFailureTest,
                         testing::Values(Blocked::ReadOnlyFile, Blocked::IniIsADirectory,
                                         Blocked::TemporaryFileBlocked, Blocked::HeldByAnotherProgram),
                         BlockedName);

// ---- saving and closing ----

TEST_F(SettingsWindowTest, SaveWritesTheFourKeysInOrderAndCloses) {
    // Only the section: the keys are added in the order Save writes them.
    ASSERT_TRUE(WriteFileBytes(Ini(), "[VelmoBotRun]\r\n"));
    // The address given here is saved as it stands, so CloudSet becomes 1.
    std::wstring web = L"http://127.0.0.1:5700/";
    bool ran = RunSettings({
        Opened(),
        ExpectBoxes(L"", L"", L""),
        SetBox(kMirai, Mirai()),
        SetBox(kVelmo, Velmo()),
        SetBox(kWeb, web),
        Click(kToggle),
        ExpectToggle(true),
        Do([] { EXPECT_EQ(ReadFileBytes(IniPath()), "[VelmoBotRun]\r\n") << "nothing written before Save"; }),
        Click(L"按钮保存"),
    });
    EXPECT_TRUE(ran);
    // The four keys follow the section line in Save's order, the toggle stored as 1.
    EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(Mirai(), Velmo(), web, true));
    ExpectConfig(Mirai(), Velmo(), web, true);
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
    EXPECT_EQ(CloudSet, 1);
}

// The file names a Velmo file that does not exist, so the first Enter, from the address box, fails
// the way Save would; after the Velmo path is corrected, Enter from the Mirai box saves and
// closes.
TEST_F(SettingsWindowTest, EnterSavesLikeTheSaveButton) {
    ASSERT_TRUE(WriteFileBytes(Ini(), IniBytes(Mirai(), Path(L"gone.exe"), L"http://a/", false)));
    bool ran = RunSettings({
        Opened(),
        Key(kWeb, VK_RETURN),
        ExpectFailure(kVelmoMissing),
        NoMessageBox(),
        SetBox(kVelmo, Velmo()),
        Key(kMirai, VK_RETURN),
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(Mirai(), Velmo(), L"http://a/", false));
}

// As in a dialog: Space flips the switch, and Enter on it presses the default, 保存, without
// flipping it.
TEST_F(SettingsWindowTest, SpaceFlipsTheSwitchAndEnterOnItSaves) {
    // A complete, valid file, so the only difference after the save is AutoVelmo.
    const std::string file = IniBytes(Mirai(), Velmo(), L"http://a/", false);
    ASSERT_TRUE(WriteFileBytes(Ini(), file));
    // Space three times ends with the toggle on; the Enter that follows from the toggle saves that
    // state.
    bool ran = RunSettings({
        Opened(),
        ExpectToggle(false),
        Key(kToggle, VK_SPACE),
        ExpectToggle(true),
        Key(kToggle, VK_SPACE),
        ExpectToggle(false),
        Key(kToggle, VK_SPACE),
        ExpectToggle(true),
        Do([&] { EXPECT_EQ(ReadFileBytes(Ini()), file) << "nothing saved by the switch"; }),
        Key(kToggle, VK_RETURN),
    });
    // Enter presses the default button even with the focus on the toggle, and does not flip it.
    EXPECT_TRUE(ran) << "Enter on the switch closes the window by saving";
    EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(Mirai(), Velmo(), L"http://a/", true));
    ExpectConfig(Mirai(), Velmo(), L"http://a/", true);
}

// The three ways of closing without saving.
enum class CloseBy { CancelButton, CloseBox, EscapeKey };

// Indexed by the enum's value, in its declared order.
void PrintTo(CloseBy by, std::ostream* os) {
    const char* names[] = {"CancelButton", "CloseBox", "EscapeKey"};
    *os << names[(int)by];
}

class CloseWithoutSavingTest : public SettingsWindowTest, public testing::WithParamInterface<CloseBy> {};

// The file is valid, so applying it after the close sets both paths valid and CloudSet.
TEST_P(CloseWithoutSavingTest, TogglingTwiceAndEditingWritesNothing) {
    std::string file = IniBytes(Mirai(), Velmo(), L"http://a/", false);
    ASSERT_TRUE(WriteFileBytes(Ini(), file));
    std::vector<Step> steps = {
        Opened(),
        ExpectBoxes(Mirai(), Velmo(), L"http://a/"),
        ExpectToggle(false),
        Click(kToggle),
        ExpectToggle(true),
        Click(kToggle),
        ExpectToggle(false),
        SetBox(kMirai, L"C:\\elsewhere\\mcl.cmd"),
        SetBox(kWeb, L""),
    };
    // One closing step, added after the edits.
    switch (GetParam()) {
    case CloseBy::CancelButton: steps.push_back(Click(L"按钮取消")); break;
    case CloseBy::CloseBox:
        // The close box as the system sends it, posted so the close happens in the modal loop.
        steps.push_back(Do([] { PostMessageW(Window().Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }));
        break;
    // Esc from an edit box, where it reaches the window through the modal loop.
    case CloseBy::EscapeKey: steps.push_back(Key(kVelmo, VK_ESCAPE)); break;
    }
    // The file and the settings in memory are the file's, whatever the fields held at the close.
    EXPECT_TRUE(RunSettings(steps));
    EXPECT_EQ(ReadFileBytes(Ini()), file);
    ExpectConfig(Mirai(), Velmo(), L"http://a/", false);
    // The settings were applied after the close all the same.
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
    EXPECT_EQ(CloudSet, 1);
}

std::string CloseName(const testing::TestParamInfo<CloseBy>& i) { return testing::PrintToString(i.param); }

INSTANTIATE_TEST_SUITE_P(Settings, CloseWithoutSavingTest,
                         testing::Values(CloseBy::CancelButton, CloseBy::CloseBox, CloseBy::EscapeKey), CloseName);

// Memory first holds the empty settings; the file is then changed on disk behind them.
TEST_F(SettingsWindowTest, FileEditedByHandIsShownAndKeptAfterCancel) {
    ASSERT_TRUE(WriteFileBytes(Ini(), IniBytes(L"", L"", L"", false)));
    LoadConfig();
    ExpectConfig(L"", L"", L"", false);
    // Edited while the program runs.
    std::string edited = IniBytes(Mirai(), Velmo(), L"https://cloud.example/", true);
    ASSERT_TRUE(WriteFileBytes(Ini(), edited));
    // Opening loads the file, so the fields show the hand edit, and Cancel keeps it as loaded.
    bool ran = RunSettings({
        Opened(),
        ExpectBoxes(Mirai(), Velmo(), L"https://cloud.example/"),
        ExpectToggle(true),
        Click(L"按钮取消"),
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadFileBytes(Ini()), edited);
    ExpectConfig(Mirai(), Velmo(), L"https://cloud.example/", true);
    EXPECT_EQ(Slot(MiraiService).PathValid, 1);
    EXPECT_EQ(Slot(VelmoService).PathValid, 1);
    EXPECT_EQ(CloudSet, 1);
}

// The settings in memory are full when the file is deleted; opening loads no file and writes the
// empty one, and the fields, memory and file all end empty.
TEST_F(SettingsWindowTest, DeletedFileIsRecreatedFromTheEmptyFields) {
    ASSERT_TRUE(WriteFileBytes(Ini(), IniBytes(Mirai(), Velmo(), L"http://a/", true)));
    LoadConfig();
    ExpectConfig(Mirai(), Velmo(), L"http://a/", true);
    ASSERT_TRUE(DeleteFileW(Ini().c_str()));
    bool ran = RunSettings({
        Opened(),
        ExpectBoxes(L"", L"", L""),
        ExpectToggle(false),
        Do([] { EXPECT_EQ(ReadFileBytes(IniPath()), IniBytes(L"", L"", L"", false)); }),
        Click(L"按钮取消"),
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(L"", L"", L"", false));
    ExpectConfig(L"", L"", L"", false);
    // An empty Mirai path is not valid, and without an address CloudSet stays 0.
    EXPECT_EQ(Slot(MiraiService).PathValid, 0);
    EXPECT_EQ(CloudSet, 0);
}

// ---- the start-up worker while the window is open ----

// The worker loads the file only: the fields stay the user's (and the UI thread's), and the
// settings in memory are the file's. With the file gone, it is written from memory, not from the
// fields.
TEST_F(SettingsWindowTest, TheStartupWorkerLoadingWhileTheWindowIsOpenLeavesTheFieldsToTheUser) {
    // Run once with the file left in place and once with it deleted while the window is open.
    const std::wstring old = Path(L"old.cmd");
    for (bool fileDeleted : {false, true}) {
        SCOPED_TRACE(fileDeleted ? "file deleted" : "file present");
        // Reset for each round, as the first round ends by saving.
        ResetConfigState();
        ResetRunState();
        const std::string file = IniBytes(old, Velmo(), L"http://a/", false);
        ASSERT_TRUE(WriteFileBytes(Ini(), file));
        bool ran = RunSettings({
            Opened(),
            ExpectBoxes(old, Velmo(), L"http://a/"),
            Do([&] {
                if (fileDeleted) DeleteFileW(Ini().c_str());
            }),
            // The user edits, then the worker runs while the edits are not saved.
            SetBox(kMirai, Mirai()),
            Click(kToggle),
            ExpectToggle(true),
            Do([] { StartStartupWorker(); }),
            [] { return WaitForServiceWork(0); },
            ExpectBoxes(Mirai(), Velmo(), L"http://a/"),
            ExpectToggle(true),
            Do([&] {
                // Memory holds what the worker loaded, not the user's unsaved edits, and the file
                // keeps the same bytes: in the deleted round it is written again from memory,
                // which matches the file written before.
                ExpectConfig(old, Velmo(), L"http://a/", false);
                EXPECT_EQ(ReadFileBytes(Ini()), file);
            }),
            // Saved, the fields become the settings and the file.
            Click(L"按钮保存"),
        });
        EXPECT_TRUE(ran);
        // The save takes the fields, the user's Mirai path and the toggle, into the file and
        // memory.
        EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(Mirai(), Velmo(), L"http://a/", true));
        ExpectConfig(Mirai(), Velmo(), L"http://a/", true);
    }
}

// ---- drag and drop ----

DWORD DropOn(const wchar_t* box, TestDataObject& data) {
    // The drop target the form registered for this box, driven directly through its three calls as
    // OLE would.
    IDropTarget* target = RegisteredDropTarget(Box(box).Handle());
    EXPECT_NE(target, nullptr);
    // -1 is no drop effect, so the caller's check on the result fails as well.
    if (!target) return DWORD(-1);
    // Each call writes its choice into effect, so it is reset to both allowed effects before each
    // one; DragOver and Drop must give the same answer as DragEnter.
    DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE, effect = allowed;
    target->DragEnter(&data, MK_LBUTTON, {20, 20}, &effect);
    DWORD shown = effect;
    effect = allowed;
    target->DragOver(MK_LBUTTON, {21, 20}, &effect);
    EXPECT_EQ(effect, shown);
    effect = allowed;
    target->Drop(&data, 0, {21, 20}, &effect);
    EXPECT_EQ(effect, shown);
    return effect;
}

Step Drop(const wchar_t* box, std::function<void(TestDataObject&)> fill, DWORD effect) {
    // The data is built afresh inside the step, with the box already on screen.
    return Do([box, fill, effect] {
        TestDataObject data;
        fill(data);
        EXPECT_EQ(DropOn(box, data), effect);
    });
}

TEST_F(SettingsWindowTest, DroppedFilesAndTextFillTheBoxes) {
    ASSERT_TRUE(WriteFileBytes(Ini(), IniBytes(L"old mirai", L"old velmo", L"http://keep/", false)));
    std::vector<HWND> boxes;
    // Each path followed by CR LF, in the drop's order, as the several-file drop fills the box.
    std::wstring several = Velmo() + L"\r\n" + Mirai() + L"\r\n";
    bool ran = RunSettings({
        Opened(),
        Do([&] {
            for (const wchar_t* name : {kMirai, kVelmo, kWeb}) {
                HWND h = Box(name).Handle();
                boxes.push_back(h);
                EXPECT_NE(RegisteredDropTarget(h), nullptr);
                // Registering again fails: the boxes are registered with OLE itself.
                EXPECT_EQ(RegisterDragDrop(h, RegisteredDropTarget(h)), DRAGDROP_E_ALREADYREGISTERED);
            }
        }),
        // One file: its full path replaces the box's text.
        Drop(kMirai, [&](TestDataObject& d) { d.AddFiles({Mirai()}); }, DROPEFFECT_COPY),
        // Several: every path followed by CR LF, in the drop's order.
        Drop(kVelmo, [&](TestDataObject& d) { d.AddFiles({Velmo(), Mirai()}); }, DROPEFFECT_COPY),
        ExpectBoxes(Mirai(), several, L"http://keep/"),
        // Files on the address box: no drop.
        Drop(kWeb, [&](TestDataObject& d) { d.AddFiles({Velmo()}); }, DROPEFFECT_NONE),
        ExpectBoxes(Mirai(), several, L"http://keep/"),
        // Text: the CR LF pairs go, a lone CR or LF stays.
        Drop(kWeb, [](TestDataObject& d) { d.AddUnicodeText(L"http://127.0.0.1\r\n:5700/\r\n"); }, DROPEFFECT_COPY),
        Drop(kMirai, [](TestDataObject& d) { d.AddAnsiText("a\rb\nc\r\r\n\n"); }, DROPEFFECT_COPY),
        ExpectBoxes(L"a\rb\nc\r\n", several, L"http://127.0.0.1:5700/"),
        // Text from a web page: ignored.
        Drop(kMirai, [](TestDataObject& d) { d.AddUnicodeText(L"C:\\x").AddNamed(L"HTML Format", "<p>C:\\x</p>"); },
             DROPEFFECT_NONE),
        ExpectBoxes(L"a\rb\nc\r\n", several, L"http://127.0.0.1:5700/"),
        Drop(kMirai, [&](TestDataObject& d) { d.AddUnicodeText(Mirai()); }, DROPEFFECT_COPY),
        // The several paths are no file.
        Click(L"按钮保存"),
        ExpectFailure(kVelmoMissing),
        NoMessageBox(),
        Click(L"按钮取消"),
    });
    EXPECT_TRUE(ran);
    ASSERT_EQ(boxes.size(), 3u);
    // Every drop target is revoked when the window closes.
    for (HWND h : boxes) EXPECT_EQ(RegisteredDropTarget(h), nullptr) << "revoked when the window closed";
    // The failed save and Cancel leave the file as it was.
    EXPECT_EQ(ReadFileBytes(Ini()), IniBytes(L"old mirai", L"old velmo", L"http://keep/", false));
}

// The Settings button of the real main window: the window opens modal to it and the settings
// are applied after it closes.
TEST_F(SettingsWindowTest, SettingsButtonOpensTheWindowModalToTheMainWindow) {
    // Pumps every message of the thread until done or the timeout; WM_QUIT is dropped so the test
    // can go on after the main window ends.
    auto pumpUntil = [](const std::function<bool()>& done, DWORD timeoutMs) {
        DWORD start = GetTickCount();
        while (!done() && GetTickCount() - start < timeoutMs) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                if (msg.message != WM_QUIT) DispatchMessageW(&msg);  // the main window's end; tests go on
            Sleep(10);
        }
        return done();
    };
    // Counts the "settings updated" lines in the log box: each application of the settings adds
    // one.
    auto settingsLines = [] {
        std::wstring text(GetWindowTextLengthW(LogBox()) + 1, L'\0');
        text.resize(GetWindowTextW(LogBox(), text.data(), (int)text.size()));
        int n = 0;
        // Searching resumes one past the start of the last match, so each line is counted once.
        for (size_t at = 0; (at = text.find(L"软件设置已更新", at)) != std::wstring::npos; ++at) ++n;
        return n;
    };
    ASSERT_TRUE(CreateMainWindow());
    HWND main = MainWindowHandle();
    // The main window's start-up pass applies the settings once.
    ASSERT_TRUE(pumpUntil([&] { return settingsLines() == 1; }, 10000)) << "the start-up pass";

    bool owned = false, mainDisabled = false;
    // Built before the click, so its steps run inside the modal loop the Settings button opens.
    UiScript script({[] { return SettingsForm() != nullptr; },
                     Do([&] {
                         owned = GetWindow(Window().Handle(), GW_OWNER) == main;
                         mainDisabled = !IsWindowEnabled(main);
                     }),
                     Click(L"按钮取消")},
                    Rescue, 30000);
    // The modal loop opened by this click runs inside a DispatchMessageW of pumpUntil.
    PostMessageW(GetDlgItem(main, IdButtonSettings), BM_CLICK, 0, 0);
    // A second log line shows the settings were applied again after the window closed.
    EXPECT_TRUE(pumpUntil([&] { return script.Finished() && !SettingsForm() && settingsLines() == 2; }, 30000));
    EXPECT_TRUE(owned);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(IsWindowEnabled(main));
    // The short pump afterwards handles the messages the exit leaves behind.
    ExitProgram();
    pumpUntil([] { return false; }, 50);
}

// ---- opening ----

TEST_F(SettingsWindowTest, OpensNothingWhileAServiceIsAlive) {
    // The folder ends the fixture and its console host, which would otherwise hold the test
    // runner's output pipe open.
    svctest::FixtureFolder folder;
    // A real process, so the service slot holds a pid that is alive.
    svctest::StartedProcess child = svctest::StartProcess(folder.Add(L"svc_console.exe"));
    ASSERT_NE(child.Pid, 0u);
    ASSERT_TRUE(IsProcessAlive(child.Pid)) << "the child runs";

    for (int service : {MiraiService, VelmoService}) {
        SCOPED_TRACE(ServiceName(service));
        ResetRunState();
        // Marks the service as running with the child's pid.
        svctest::RecordService(Slot(service), child.Pid);
        // In memory an address; the flag says none: only ApplySettings would set it.
        AppConfig c;
        c.CloudUrl = L"http://a/";
        SetCurrentConfig(c);
        CloudSet = 0;
        bool opened = false;
        {
            // Records whether the window appeared at all, closes whatever is open, and is done at
            // once.
            UiScript script({[&] {
                                opened = opened || SettingsForm() != nullptr;
                                Rescue();
                                return true;
                            }},
                            Rescue, 5000);
            // Returns without opening a window while a service runs.
            OpenSettings();
        }
        EXPECT_FALSE(opened);
        EXPECT_EQ(CloudSet, 0) << "the settings were not applied";
        // Opening loads the file, writing it when none exists, so no file at all shows it was not
        // opened.
        EXPECT_EQ(GetFileAttributesW(Ini().c_str()), INVALID_FILE_ATTRIBUTES) << "the file was not loaded";
    }
}

}  // namespace
