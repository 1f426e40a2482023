#include "log/LogBox.h"
#include "log/LogWordBreak.h"

#include <commctrl.h>

#include <atomic>
#include <set>
#include <string>
#include <utility>

#include "base/LateCalls.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogBoxLines.h"
#include "ui/Control.h"

namespace {
std::atomic<HWND> logBox{nullptr};
// The control whose window the box is, if it is one (UI thread).
Control* boxControl = nullptr;
constexpr UINT_PTR kLogBoxSubclass = 1;
// The boxes subclassed with LogBoxProc, until their WM_NCDESTROY (UI thread). The 64-bit mingw
// import library has no GetWindowSubclass to ask the window.
std::set<HWND> subclassedBoxes;

// Calls of LogBoxProc under way (UI thread): a box inside one of its own messages is never
// destroyed, since the control's code still runs further up the stack.
int boxProcDepth = 0;

// The box holding the keyboard focus, if one does (UI thread).
HWND focusedBox = nullptr;

// Read-only, the box has no insertion point to show: selection, Ctrl+A and Ctrl+C work without
// it, and a blinking caret would wake the UI thread twice a second. The control makes a caret
// whenever it gets the focus or moves its selection; it goes again before the message returns.
void DropCaret(HWND box) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info) && info.hwndCaret == box) DestroyCaret();
}

LRESULT CALLBACK LogBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR);

LRESULT HandleLogBoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The client area covers the whole control: no border or scroll bar is drawn, while the
    // box still scrolls by wheel, keys and EM_LINESCROLL.
    if (msg == WM_NCCALCSIZE) return 1;
    if (msg == WM_GETDLGCODE) {
        // Read-only, the box has no use for Tab: it goes on to the next control.
        LRESULT code = Late::DefSubclassProc(hwnd, msg, wp, lp) & ~DLGC_WANTTAB;
        auto* key = reinterpret_cast<const MSG*>(lp);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
            code &= ~(DLGC_WANTMESSAGE | DLGC_WANTALLKEYS);
        return code;
    }
    if (msg == WM_NCDESTROY) {
        Late::RemoveWindowSubclass(hwnd, LogBoxProc, kLogBoxSubclass);
        subclassedBoxes.erase(hwnd);
    }
    const LRESULT result = Late::DefSubclassProc(hwnd, msg, wp, lp);
    if (msg == WM_SETFOCUS) focusedBox = hwnd;
    if ((msg == WM_KILLFOCUS || msg == WM_NCDESTROY) && focusedBox == hwnd) focusedBox = nullptr;
    if (focusedBox == hwnd) DropCaret(hwnd);
    return result;
}

LRESULT CALLBACK LogBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
    ++boxProcDepth;
    const LRESULT result = HandleLogBoxMessage(hwnd, msg, wp, lp);
    --boxProcDepth;
    return result;
}
}  // namespace

bool HasLogBoxProc(HWND box) { return subclassedBoxes.count(box) != 0; }

void SetLogBox(HWND richEdit) {
    // A box is set on the UI thread, before any append reaches it.
    ResetLogBoxLines();
    boxControl = nullptr;
    logBox = richEdit;
}

void SetLogBox(Control& richEdit) {
    SetLogBox(richEdit.Handle());
    boxControl = &richEdit;
}

HWND LogBox() { return logBox.load(); }

void ConfigureLogBox(HWND richEdit) {
    if (!richEdit) return;
    SendMessageW(richEdit, EM_SETREADONLY, TRUE, 0);
    SendMessageW(richEdit, EM_SETBKGNDCOLOR, 0, 0x4F392B);
    SendMessageW(richEdit, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    // Nobody edits the log: nothing to undo, so no undo record grows with it.
    SendMessageW(richEdit, EM_SETUNDOLIMIT, 0, 0);
    // Rich text, so every inserted piece keeps its own format; the text itself always goes in
    // as plain text through EM_REPLACESEL. The mode can only change while the box is empty.
    SetWindowTextW(richEdit, L"");
    SendMessageW(richEdit, EM_SETTEXTMODE, TM_RICHTEXT, 0);
    // The box's own font is the log lines' font. Wine scrolls EM_LINESCROLL by the height of
    // the default font's line, so this keeps its scrolling in whole log lines too.
    LogCharFormat lineFont;
    lineFont.Face = LogLineFace;
    lineFont.Size = LogLinePoints;
    lineFont.Color = LogLevelColor(LogInfo);
    CHARFORMAT2W cf = ToCharFormat(lineFont);
    SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    // A narrow box wraps a line between its phrases ("请在 设置 中选择" / "Mirai mcl 运行文件"),
    // where the box's own rules would cut one at a blank or between any two characters.
    SendMessageW(richEdit, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&LogWordBreak));
}

void InstallLogBoxProc(HWND richEdit) {
    if (!richEdit || HasLogBoxProc(richEdit)) return;
    if (!Late::SetWindowSubclass(richEdit, LogBoxProc, kLogBoxSubclass, 0)) return;
    subclassedBoxes.insert(richEdit);
    // Let the frame be computed anew through the new procedure at once.
    SetWindowPos(richEdit, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int LogSelectionLength() {
    HWND box = LogBox();
    if (!box) return 0;
    CHARRANGE range{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range.cpMax > range.cpMin ? static_cast<int>(range.cpMax - range.cpMin) : 0;
}

void CopyLogSelection() {
    if (HWND box = LogBox()) SendMessageW(box, WM_COPY, 0, 0);
}

bool InsideLogBoxMessage() { return boxProcDepth > 0; }

// The box the log goes to from now on. The old one goes: its control replaces its own window,
// a bare one is destroyed here.
void HandOverLogBox(HWND from, UniqueWindow to) {
    logBox = to.get();
    if (boxControl && boxControl->Handle() == from) {
        boxControl->ReplaceWindow(std::move(to));
        return;
    }
    to.release();
    DestroyWindow(from);
}
