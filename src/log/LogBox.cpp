#include "log/LogBox.h"
#include "log/LogWordBreak.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogBoxLines.h"
#include "log/LogBoxRtf.h"
#include "ui/Control.h"

namespace {
std::atomic<HWND> logBox{nullptr};
// The control whose window the box is, if it is one (UI thread).
Control* boxControl = nullptr;
constexpr wchar_t kPreviousProcProp[] = L"VelmoLogBoxPreviousProc";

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

LRESULT HandleLogBoxMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProcProp));
    // The client area covers the whole control: no border or scroll bar is drawn, while the
    // box still scrolls by wheel, keys and EM_LINESCROLL.
    if (msg == WM_NCCALCSIZE) return 1;
    if (msg == WM_GETDLGCODE && previous) {
        // Read-only, the box has no use for Tab: it goes on to the next control.
        LRESULT code = CallWindowProcW(previous, hwnd, msg, wp, lp) & ~DLGC_WANTTAB;
        auto* key = reinterpret_cast<const MSG*>(lp);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_TAB)
            code &= ~(DLGC_WANTMESSAGE | DLGC_WANTALLKEYS);
        return code;
    }
    if (msg == WM_NCDESTROY) RemovePropW(hwnd, kPreviousProcProp);
    if (!previous) return DefWindowProcW(hwnd, msg, wp, lp);
    const LRESULT result = CallWindowProcW(previous, hwnd, msg, wp, lp);
    if (msg == WM_SETFOCUS) focusedBox = hwnd;
    if ((msg == WM_KILLFOCUS || msg == WM_NCDESTROY) && focusedBox == hwnd) focusedBox = nullptr;
    if (focusedBox == hwnd) DropCaret(hwnd);
    return result;
}

LRESULT CALLBACK LogBoxProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    ++boxProcDepth;
    const LRESULT result = HandleLogBoxMessage(hwnd, msg, wp, lp);
    --boxProcDepth;
    return result;
}
}  // namespace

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
    if (!richEdit || GetPropW(richEdit, kPreviousProcProp)) return;
    auto previous = reinterpret_cast<HANDLE>(GetWindowLongPtrW(richEdit, GWLP_WNDPROC));
    SetPropW(richEdit, kPreviousProcProp, previous);
    SetWindowLongPtrW(richEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LogBoxProc));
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

namespace {
LONG TextLength(HWND box) {
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    return static_cast<LONG>(SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0));
}

// What a new box needs of the old one to stand in its place.
struct BoxLook {
    HWND parent = nullptr;
    wchar_t className[64] = L"";
    RECT at{};
    DWORD style = 0, exStyle = 0;
    int id = 0;
    HINSTANCE instance = nullptr;
    bool ownProc = false;
    LRESULT eventMask = 0;
};

bool LookOf(HWND box, BoxLook* look) {
    look->parent = GetParent(box);
    if (!look->parent || !GetClassNameW(box, look->className, 64)) return false;
    GetWindowRect(box, &look->at);
    MapWindowPoints(nullptr, look->parent, reinterpret_cast<POINT*>(&look->at), 2);
    look->style = static_cast<DWORD>(GetWindowLongW(box, GWL_STYLE));
    look->exStyle = static_cast<DWORD>(GetWindowLongW(box, GWL_EXSTYLE));
    look->id = GetDlgCtrlID(box);
    look->instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
    look->ownProc = GetPropW(box, kPreviousProcProp) != nullptr;
    look->eventMask = SendMessageW(box, EM_GETEVENTMASK, 0, 0);
    return true;
}

// An empty box like the one described, hidden, just below `after` in sibling (tab) order.
UniqueWindow MakeBoxLike(const BoxLook& look, HWND after) {
    UniqueWindow box(CreateWindowExW(look.exStyle, look.className, L"", look.style & ~WS_VISIBLE, look.at.left,
                                     look.at.top, look.at.right - look.at.left, look.at.bottom - look.at.top,
                                     look.parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(look.id)), look.instance,
                                     nullptr));
    if (!box) return box;
    ConfigureLogBox(box.get());
    if (look.ownProc) InstallLogBoxProc(box.get());
    SendMessageW(box.get(), EM_SETEVENTMASK, 0, look.eventMask);
    SetWindowPos(box.get(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return box;
}

// The box the log goes to from now on. The old one goes: its control replaces its own window,
// a bare one is destroyed here.
void HandOver(HWND from, UniqueWindow to) {
    logBox = to.get();
    if (boxControl && boxControl->Handle() == from) {
        boxControl->ReplaceWindow(std::move(to));
        return;
    }
    to.release();
    DestroyWindow(from);
}
}  // namespace

RenewedLogBox RenewLogBox(HWND old, LONG from, const std::function<void(HWND)>& appendKeptLines) {
    RenewedLogBox renewed;
    // A notification of the box's (its right-click menu) may be what appends.
    if (boxProcDepth > 0) return renewed;
    BoxLook look;
    if (!LookOf(old, &look)) return renewed;
    UniqueWindow box = MakeBoxLike(look, old);
    if (!box) return renewed;

    // The kept text goes over as rich text, each line in its own colour and font.
    const LONG kept = TextLength(old) - from;
    CHARRANGE tail{from, -1};
    SendMessageW(old, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&tail));
    std::string rtf;
    // Up to here nothing has changed: the old box stays and is trimmed in place.
    if (!CopyRtfOut(old, &rtf) || rtf.empty()) return renewed;

    // The old box goes before the new one is filled: a box holds some ten kilobytes a line
    // under Wine, whose heap keeps what a box frees, and two full boxes at once would leave the
    // process that much bigger for good. What the copy might lose is appended again below.
    renewed.box = box.get();
    renewed.shown = (look.style & WS_VISIBLE) != 0;
    renewed.focused = GetFocus() == old;
    HandOver(old, std::move(box));

    if (CopyRtfIn(renewed.box, rtf) && TextLength(renewed.box) == kept) return renewed;

    // The copy broke off: a fresh box gets the kept lines the way the log appends them, line
    // by line in their own format, as slow as a trim in place and as sure as any append.
    if (UniqueWindow fresh = MakeBoxLike(look, renewed.box)) {
        const HWND stale = std::exchange(renewed.box, fresh.get());
        HandOver(stale, std::move(fresh));
    } else {
        SetWindowTextW(renewed.box, L"");
    }
    appendKeptLines(renewed.box);
    renewed.exact = TextLength(renewed.box) == kept;
    return renewed;
}

void ShowRenewedLogBox(const RenewedLogBox& renewed) {
    if (renewed.shown)
        SetWindowPos(renewed.box, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (renewed.focused) SetFocus(renewed.box);
}
