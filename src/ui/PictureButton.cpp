#include "ui/PictureButton.h"

#include <commctrl.h>

#include <string>

#include "base/DcOwners.h"
#include "base/LateCalls.h"
#include "ui/Dpi.h"
#include "ui/DpiImages.h"

namespace {

constexpr int kPictureSize = 26;

COLORREF Blend(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

bool PictureButton::OnCreated() {
    return Late::SetWindowSubclass(Handle(), ButtonProc, 1, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
}

void PictureButton::OnLayout(UINT dpi) {
    if (design_.pictureId) picture_ = LoadPictureForDpi(design_.pictureId, kPictureSize, dpi);
}

void PictureButton::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    InvalidateRect(Handle(), nullptr, TRUE);
}

bool PictureButton::OnCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    if (design_.checkMode) SetChecked(!checked_);
    if (onClick) onClick();
    return true;
}

bool PictureButton::OnDrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    const ButtonLook& look = design_.look;
    bool disabled = (item.itemState & ODS_DISABLED) != 0;
    bool focused = (item.itemState & ODS_FOCUS) != 0;
    bool pressed = checked_ || (item.itemState & ODS_SELECTED) != 0;
    ColorPair c = disabled ? ColorPair{Blend(look.normal.text, look.normal.back), look.normal.back}
                  : hover_ ? look.hover
                  : focused ? look.focused
                            : look.normal;
    UniqueBrush back(CreateSolidBrush(c.back));
    FillRect(dc, &r, back.get());
    if (pressed) {
        // Pressed in: a sunken frame, the content one pixel down and right.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        OffsetRect(&r, 1, 1);
    }
    UINT dpi = host_.Dpi();
    RECT textRect = r;
    BITMAP bm{};
    if (picture_ && GetObjectW(picture_.get(), sizeof bm, &bm)) {
        int size = bm.bmWidth;  // made for the DPI: drawn one to one
        int x = r.left + ScaleForDpi(6, dpi);
        int y = r.top + (r.bottom - r.top - size) / 2;
        UniqueMemoryDc mem(CreateCompatibleDC(dc));
        const SelectedObject picture(mem.get(), picture_.get());
        BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(disabled ? 110 : 255), AC_SRC_ALPHA};
        // gdi32's own AlphaBlend: msimg32 would be one more library to load before the window.
        GdiAlphaBlend(dc, x, y, size, size, mem.get(), 0, 0, size, size, blend);
        textRect.left = x + size;
        // The caption keeps the picture's margin from the right edge too: centred in what is left
        // beside the picture alone, a two-character caption touched the edge at 144 DPI and more.
        textRect.right = r.right - (x - r.left);
    }
    std::wstring text = Caption();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.text);
    {
        const SelectedObject font(dc, Font());
        DrawTextW(dc, text.c_str(), (int)text.size(), &textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
        // The keyboard focus is a frame of its own: the focus colours equal the hover colours.
        RECT frame = item.rcItem;
        InflateRect(&frame, -ScaleForDpi(3, dpi), -ScaleForDpi(3, dpi));
        DrawFocusRect(dc, &frame);
    }
    return true;
}

LRESULT CALLBACK PictureButton::ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<PictureButton*>(data);
    switch (msg) {
    case WM_MOUSEMOVE:
        if (!self->hover_) {
            self->hover_ = true;
            TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&tme);
            InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        self->hover_ = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
    case WM_LBUTTONDBLCLK:
        // An owner-drawn button reports a quick second click as a double click; keep it a click.
        msg = WM_LBUTTONDOWN;
        break;
    case WM_SETFOCUS:
        self->host_.FocusTaken(hwnd);
        break;
    case WM_GETDLGCODE: {
        // As in a dialog: Enter presses a focused push button, as Space does. A check box is no
        // push button: Space flips it, and Enter goes to the window, which presses its default.
        if (self->design_.checkMode)
            return Late::DefSubclassProc(hwnd, msg, wp, lp) & ~(DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON);
        auto* key = reinterpret_cast<const MSG*>(lp);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
            return Late::DefSubclassProc(hwnd, msg, wp, lp) | DLGC_WANTMESSAGE;
        break;
    }
    case WM_KEYDOWN:
        if (wp != VK_RETURN || self->design_.checkMode) break;
        if (!(lp & 0x40000000) && IsWindowEnabled(hwnd))  // once per press, not per repeat
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(self->Id(), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_CHAR:
        if (wp == VK_RETURN && !self->design_.checkMode) return 0;
        break;
    case WM_NCDESTROY:
        Late::RemoveWindowSubclass(hwnd, ButtonProc, 1);
        self->picture_.reset();
        break;
    }
    return Late::DefSubclassProc(hwnd, msg, wp, lp);
}
