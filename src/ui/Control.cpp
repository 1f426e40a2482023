/*
 * Builds a control's window from its design line, scaled to the form's DPI, and keeps its state in
 * step with the screen. Create and Layout both end in FitToDpi, which first lets the kind adjust
 * itself and then gives the window a font sized for the DPI. The setters read the window's current
 * state and act only on a change. When they hide or disable the control that holds the focus, they
 * ask the host to move the focus. Detach only forgets the window, which is already gone.
 */
#include "ui/Control.h"

#include "ui/Dpi.h"

Control::Control(ControlHost& host, const ControlDesign& design)
    : host_(host), design_(design), name_(design.name), tag_(design.tag) {}

bool Control::Create(HWND parent, UINT dpi) {
    // Example: a visible, enabled design gives WS_CHILD | WS_VISIBLE | KindStyle(), and a disabled
    // one adds WS_DISABLED.
    DWORD style = WS_CHILD | (design_.visible ? WS_VISIBLE : 0) | (design_.enabled ? 0 : WS_DISABLED) | KindStyle();
    // Made in its place: a move after the creation costs as much again as making it.
    hwnd_ = CreateWindowExW(0, WindowClass(), design_.caption, style, ScaleForDpi(design_.x, dpi),
                            ScaleForDpi(design_.y, dpi), ScaleForDpi(design_.width, dpi),
                            ScaleForDpi(design_.height, dpi), parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(design_.id)), GetModuleHandleW(nullptr),
                            nullptr);
    if (!hwnd_) return false;
    if (!OnCreated()) return false;  // the parent's destruction takes the window with it
    FitToDpi(dpi);
    return true;
}

void Control::Layout(UINT dpi) {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, nullptr, ScaleForDpi(design_.x, dpi), ScaleForDpi(design_.y, dpi),
                 ScaleForDpi(design_.width, dpi), ScaleForDpi(design_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    FitToDpi(dpi);
}

void Control::FitToDpi(UINT dpi) {
    OnLayout(dpi);
    if (!UsesDesignFont()) return;
    // A negative height asks for the character height rather than the cell height. Example: a
    // pixelHeight of 12 at 144 DPI becomes MulDiv(12, 144, 96) = 18, so -18 is passed.
    UniqueFont font(CreateFontW(-ScaleForDpi(design_.font.pixelHeight, dpi), 0, 0, 0, design_.font.weight, FALSE, FALSE,
                                FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                DEFAULT_PITCH, design_.font.face));
    // A control not on screen yet is drawn whole when it shows.
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), IsWindowVisible(hwnd_));
    // The old font goes only now that the control has the new one.
    font_ = std::move(font);
}

void Control::Detach() {
    // The window is not destroyed here. The font is freed only now, because no window uses it any
    // more.
    hwnd_ = nullptr;
    font_.reset();
    OnDetach();
}

std::wstring Control::Caption() const {
    int n = GetWindowTextLengthW(hwnd_);
    // The buffer has one extra unit for the terminating null that GetWindowTextW writes.
    std::wstring text((size_t)n + 1, L'\0');
    n = GetWindowTextW(hwnd_, text.data(), n + 1);
    // The count actually copied may be shorter than the length first reported, so the string is
    // cut to it, and to empty when the call fails.
    text.resize((size_t)(n > 0 ? n : 0));
    return text;
}

void Control::SetCaption(const std::wstring& caption) {
    // Comparing first keeps an unchanged caption from reaching OnCaptionChanged.
    if (Caption() == caption) return;
    SetWindowTextW(hwnd_, caption.c_str());
    OnCaptionChanged();
}

bool Control::Visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) {
    if (Visible() == visible) return;
    // The focus is checked before the change, so the host is asked to place it only when this
    // control held it.
    bool hadFocus = GetFocus() == hwnd_;
    // SW_SHOWNA shows the control without activating anything.
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    if (hadFocus && !visible) host_.FocusLeft();
}

bool Control::Disabled() const { return !IsWindowEnabled(hwnd_); }

void Control::SetDisabled(bool disabled) {
    if (Disabled() == disabled) return;
    bool hadFocus = GetFocus() == hwnd_;
    EnableWindow(hwnd_, disabled ? FALSE : TRUE);
    if (hadFocus && disabled) host_.FocusLeft();
}

void Control::ReplaceWindow(UniqueWindow newWindow) {
    const HWND old = hwnd_;
    host_.HandleReplaced(old, newWindow.get());
    // Ownership leaves the UniqueWindow here. The old window is destroyed only after the host has
    // seen both handles.
    hwnd_ = newWindow.release();
    if (old) DestroyWindow(old);
}
