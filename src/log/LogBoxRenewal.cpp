// The log box's renewal at a trim: a new box like the old one takes its place with the kept text.
#include "log/LogBoxRenewal.h"

#include <richedit.h>

#include <string>
#include <utility>

#include "base/UniqueHandle.h"
#include "log/LogBox.h"
#include "log/LogBoxRtf.h"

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
    look->ownProc = HasLogBoxProc(box);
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

}  // namespace

RenewedLogBox RenewLogBox(HWND old, LONG from, const std::function<void(HWND)>& appendKeptLines) {
    RenewedLogBox renewed;
    // A notification of the box's (its right-click menu) may be what appends.
    if (InsideLogBoxMessage()) return renewed;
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
    HandOverLogBox(old, std::move(box));

    if (CopyRtfIn(renewed.box, rtf) && TextLength(renewed.box) == kept) return renewed;

    // The copy broke off: a fresh box gets the kept lines the way the log appends them, line
    // by line in their own format, as slow as a trim in place and as sure as any append.
    if (UniqueWindow fresh = MakeBoxLike(look, renewed.box)) {
        const HWND stale = std::exchange(renewed.box, fresh.get());
        HandOverLogBox(stale, std::move(fresh));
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
