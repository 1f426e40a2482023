// The rich-edit box the log goes to: its handle, settings, window procedure and selection.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogBoxLines.h"

namespace {
std::atomic<HWND> logBox{nullptr};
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
    logBox = richEdit;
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
void (*renewedHandler)(HWND, HWND) = nullptr;

struct RtfBuffer {
    std::string bytes;
    size_t read = 0;
};

DWORD CALLBACK WriteRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    reinterpret_cast<RtfBuffer*>(cookie)->bytes.append(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    *done = size;
    return 0;
}

DWORD CALLBACK ReadRtf(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
    auto* buffer = reinterpret_cast<RtfBuffer*>(cookie);
    const size_t n = std::min(static_cast<size_t>(size), buffer->bytes.size() - buffer->read);
    std::memcpy(data, buffer->bytes.data() + buffer->read, n);
    buffer->read += n;
    *done = static_cast<LONG>(n);
    return 0;
}
}  // namespace

void SetLogBoxRenewedHandler(void (*renewed)(HWND, HWND)) { renewedHandler = renewed; }

RenewedLogBox RenewLogBox(HWND old, LONG from) {
    RenewedLogBox renewed;
    // A notification of the box's (its right-click menu) may be what appends.
    if (boxProcDepth > 0) return renewed;
    HWND parent = GetParent(old);
    wchar_t className[64] = L"";
    if (!parent || !GetClassNameW(old, className, 64)) return renewed;
    RECT at{};
    GetWindowRect(old, &at);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&at), 2);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(old, GWL_STYLE));
    UniqueWindow box(CreateWindowExW(static_cast<DWORD>(GetWindowLongW(old, GWL_EXSTYLE)), className, L"",
                                     style & ~WS_VISIBLE, at.left, at.top, at.right - at.left, at.bottom - at.top,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(GetDlgCtrlID(old))),
                                     reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(old, GWLP_HINSTANCE)), nullptr));
    if (!box) return renewed;
    ConfigureLogBox(box.get());
    if (GetPropW(old, kPreviousProcProp)) InstallLogBoxProc(box.get());
    SendMessageW(box.get(), EM_SETEVENTMASK, 0, SendMessageW(old, EM_GETEVENTMASK, 0, 0));
    // Sibling order is tab order: just below the old box is its place once the old box is gone.
    SetWindowPos(box.get(), old, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // The kept text goes over as rich text, each line in its own colour and font.
    CHARRANGE tail{from, -1};
    SendMessageW(old, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&tail));
    RtfBuffer rtf;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&rtf), 0, WriteRtf};
    SendMessageW(old, EM_STREAMOUT, SF_RTF | SFF_SELECTION, reinterpret_cast<LPARAM>(&out));
    if (out.dwError) return renewed;

    // The old box goes before the new one is filled: a box holds some ten kilobytes a line
    // under Wine, and two full boxes at once would leave the process that much bigger for good.
    renewed.box = box.release();
    renewed.shown = (style & WS_VISIBLE) != 0;
    renewed.focused = GetFocus() == old;
    logBox = renewed.box;
    if (renewedHandler) renewedHandler(old, renewed.box);
    DestroyWindow(old);

    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&rtf), 0, ReadRtf};
    SendMessageW(renewed.box, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
    return renewed;
}

void ShowRenewedLogBox(const RenewedLogBox& renewed) {
    if (renewed.shown)
        SetWindowPos(renewed.box, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (renewed.focused) SetFocus(renewed.box);
}
