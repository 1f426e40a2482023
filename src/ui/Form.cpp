#include "ui/Form.h"

#include <commctrl.h>
#include <richedit.h>

#include "ui/Dpi.h"
#include "ui/DpiImages.h"

namespace {

constexpr int kPictureSize = 26;

COLORREF Blend(COLORREF a, COLORREF b) {
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

// Posted when the control holding the focus was disabled or hidden: the whole change (a pass
// over the controls) is done by the time it arrives.
UINT FocusLeftMessage() {
    static UINT message = RegisterWindowMessageW(L"VelmoBotRun.FocusLeft");
    return message;
}

bool Usable(HWND control) {
    return (GetWindowLongW(control, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

BOOL CALLBACK CollectEnabledWindow(HWND w, LPARAM list) {
    if (IsWindowVisible(w) && IsWindowEnabled(w)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return TRUE;
}

void EnsureRichEditLoaded() {
    static HMODULE richEdit = LoadLibraryW(L"msftedit.dll");
    (void)richEdit;
}

}  // namespace

// ---- Control ----

Control::Control(Form* form, const ControlDesign& design)
    : form_(form), design_(design), name_(design.name), tag_(design.tag) {}

void Control::Create(HWND parent, UINT dpi) {
    const wchar_t* cls = L"BUTTON";
    DWORD style = WS_CHILD | (design_.visible ? WS_VISIBLE : 0) | (design_.enabled ? 0 : WS_DISABLED);
    DWORD exStyle = 0;
    switch (design_.kind) {
    case ControlKind::PictureButton:
        style |= BS_OWNERDRAW | WS_TABSTOP;
        break;
    case ControlKind::Label:
        cls = L"STATIC";
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX;
        break;
    case ControlKind::Edit:
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL | ES_LEFT | WS_BORDER | WS_TABSTOP;
        break;
    case ControlKind::RichEdit:
        EnsureRichEditLoaded();
        cls = MSFTEDIT_CLASS;
        style |= ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP;
        break;
    }
    hwnd_ = CreateWindowExW(exStyle, cls, design_.caption, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(design_.id)), GetModuleHandleW(nullptr),
                            nullptr);
    if (design_.kind == ControlKind::PictureButton) {
        SetWindowSubclass(hwnd_, ButtonProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    if (design_.kind == ControlKind::Edit) SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // no length limit
    Layout(dpi);
}

void Control::Layout(UINT dpi) {
    if (!hwnd_) return;
    SetWindowPos(hwnd_, nullptr, ScaleForDpi(design_.x, dpi), ScaleForDpi(design_.y, dpi),
                 ScaleForDpi(design_.width, dpi), ScaleForDpi(design_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    if (design_.pictureId) picture_.reset(LoadPictureForDpi(design_.pictureId, kPictureSize, dpi));
    if (design_.kind == ControlKind::RichEdit) return;  // its text carries its own format
    font_.reset(CreateFontW(-ScaleForDpi(design_.font.pixelHeight, dpi), 0, 0, 0, design_.font.weight, FALSE, FALSE,
                            FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                            DEFAULT_PITCH, design_.font.face));
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    if (design_.kind == ControlKind::Edit) brush_.reset(CreateSolidBrush(design_.colors.back));
}

std::wstring Control::Caption() const {
    int n = GetWindowTextLengthW(hwnd_);
    std::wstring text((size_t)n + 1, L'\0');
    n = GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize((size_t)(n > 0 ? n : 0));
    return text;
}

void Control::SetCaption(const std::wstring& caption) {
    if (Caption() == caption) return;
    SetWindowTextW(hwnd_, caption.c_str());
    if (design_.kind == ControlKind::Label) {
        // A transparent label has no background of its own to paint the old text away.
        RECT r;
        GetWindowRect(hwnd_, &r);
        MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
        InvalidateRect(GetParent(hwnd_), &r, TRUE);
    }
}

bool Control::Visible() const { return (GetWindowLongW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0; }

void Control::SetVisible(bool visible) {
    if (Visible() == visible) return;
    bool hadFocus = GetFocus() == hwnd_;
    ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
    if (hadFocus && !visible) form_->FocusLeft();
}

bool Control::Disabled() const { return !IsWindowEnabled(hwnd_); }

void Control::SetDisabled(bool disabled) {
    if (Disabled() == disabled) return;
    bool hadFocus = GetFocus() == hwnd_;
    EnableWindow(hwnd_, disabled ? FALSE : TRUE);
    if (hadFocus && disabled) form_->FocusLeft();
}

void Control::ReplaceHandle(HWND newHandle) {
    if (form_->lastFocus_ == hwnd_) form_->lastFocus_ = newHandle;
    hwnd_ = newHandle;
}

void Control::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void Control::Draw(const DRAWITEMSTRUCT& item) const {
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
    UniqueGdiObject back(CreateSolidBrush(c.back));
    FillRect(dc, &r, static_cast<HBRUSH>(back.get()));
    if (pressed) {
        // Pressed in: a sunken frame, the content one pixel down and right.
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        OffsetRect(&r, 1, 1);
    }
    UINT dpi = form_->Dpi();
    RECT textRect = r;
    BITMAP bm{};
    if (picture_ && GetObjectW(picture_.get(), sizeof bm, &bm)) {
        int size = bm.bmWidth;  // made for the DPI: drawn one to one
        int x = r.left + ScaleForDpi(6, dpi);
        int y = r.top + (r.bottom - r.top - size) / 2;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, picture_.get());
        BLENDFUNCTION blend{AC_SRC_OVER, 0, BYTE(disabled ? 110 : 255), AC_SRC_ALPHA};
        AlphaBlend(dc, x, y, size, size, mem, 0, 0, size, size, blend);
        SelectObject(mem, old);
        DeleteDC(mem);
        textRect.left = x + size;
    }
    std::wstring text = Caption();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, c.text);
    HGDIOBJ oldFont = SelectObject(dc, font_.get());
    DrawTextW(dc, text.c_str(), (int)text.size(), &textRect, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
        // The keyboard focus is a frame of its own: the focus colours equal the hover colours.
        RECT frame = item.rcItem;
        InflateRect(&frame, -ScaleForDpi(3, dpi), -ScaleForDpi(3, dpi));
        DrawFocusRect(dc, &frame);
    }
}

LRESULT CALLBACK Control::ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Control*>(data);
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
        self->form_->lastFocus_ = hwnd;
        break;
    case WM_GETDLGCODE: {
        // Enter presses the focused button, as Space does, instead of going to the window.
        auto* key = reinterpret_cast<const MSG*>(lp);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
            return DefSubclassProc(hwnd, msg, wp, lp) | DLGC_WANTMESSAGE;
        break;
    }
    case WM_KEYDOWN:
        if (wp != VK_RETURN) break;
        if (!(lp & 0x40000000) && IsWindowEnabled(hwnd))  // once per press, not per repeat
            SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(self->Id(), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    case WM_CHAR:
        if (wp == VK_RETURN) return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, ButtonProc, 1);
        self->picture_.reset();
        break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

// ---- Form ----

Form::Form(FormDesign design) : design_(std::move(design)) {
    for (const ControlDesign& d : design_.controls) controls_.emplace_back(new Control(this, d));
}

Form::~Form() {
    if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

std::wstring Form::Caption() const {
    wchar_t text[256] = L"";
    if (hwnd_) GetWindowTextW(hwnd_, text, 256);
    return text;
}

Control* Form::Find(const std::wstring& name) {
    for (auto& c : controls_)
        if (c->Name() == name) return c.get();
    return nullptr;
}

Control* Form::FindById(int id) {
    for (auto& c : controls_)
        if (c->Id() == id) return c.get();
    return nullptr;
}

bool Form::Create(HWND owner, bool visible) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{sizeof wc};
    if (!GetClassInfoExW(instance, design_.className, &wc)) {
        wc = WNDCLASSEXW{sizeof wc};
        wc.lpfnWndProc = WindowProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = design_.className;
        RegisterClassExW(&wc);
    }
    background_.reset(CreateSolidBrush(design_.background));
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | (design_.minimizeBox ? WS_MINIMIZEBOX : 0);
    DWORD exStyle = owner ? WS_EX_DLGMODALFRAME : WS_EX_APPWINDOW;
    CreateWindowExW(exStyle, design_.className, design_.title, style, CW_USEDEFAULT, CW_USEDEFAULT, design_.width,
                    design_.height, owner, nullptr, instance, this);
    if (!hwnd_) return false;
    if (visible) ShowWindow(hwnd_, SW_SHOW);
    return true;
}

void Form::ApplyDpi(UINT dpi) {
    dpi_ = dpi;
    LoadIcons();
    for (auto& c : controls_) c->Layout(dpi);
}

void Form::LoadIcons() {
    if (!design_.iconId) return;
    // The window keeps using the old icons until it has the new ones.
    UniqueIcon bigIcon(LoadIconForDpi(design_.iconId, SM_CXICON, dpi_));
    UniqueIcon smallIcon(LoadIconForDpi(design_.iconId, SM_CXSMICON, dpi_));
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
    iconBig_ = std::move(bigIcon);
    iconSmall_ = std::move(smallIcon);
}

void Form::RunModal(HWND owner) {
    // Every other window of this thread waits while the modal window is open.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
    for (HWND w : disabled) EnableWindow(w, FALSE);
    inModal_ = true;
    modalDone_ = false;
    bool quit = false;
    WPARAM quitCode = 0;
    if (Create(owner, true)) {
        SetForegroundWindow(hwnd_);
        MSG msg;
        while (!modalDone_ && IsWindow(hwnd_)) {
            BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) {
                quit = got == 0;
                quitCode = msg.wParam;
                break;
            }
            if (!IsDialogMessageW(hwnd_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    inModal_ = false;
    for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
    if (hwnd_) DestroyWindow(hwnd_);
    if (owner && IsWindow(owner)) SetForegroundWindow(owner);
    if (quit) PostQuitMessage((int)quitCode);  // the main loop must still see it
}

void Form::FocusLeft() { PostMessageW(hwnd_, FocusLeftMessage(), 0, 0); }

void Form::RestoreFocus() {
    HWND target = lastFocus_;
    if (!target || !IsWindow(target) || !IsChild(hwnd_, target) || !Usable(target)) target = NextFocusTarget(target);
    SetFocus(target ? target : hwnd_);
}

// The next usable tab stop after from, in tab order and wrapping round; the first one when
// from is none.
HWND Form::NextFocusTarget(HWND from) const {
    size_t n = controls_.size(), at = n - 1;
    for (size_t i = 0; i < n; ++i)
        if (controls_[i]->hwnd_ && controls_[i]->hwnd_ == from) at = i;
    for (size_t k = 1; k <= n; ++k) {
        HWND h = controls_[(at + k) % n]->hwnd_;
        if (h && (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && Usable(h)) return h;
    }
    return nullptr;
}

void Form::Close() {
    if (inModal_) {
        modalDone_ = true;
        PostMessageW(hwnd_, WM_NULL, 0, 0);
    } else if (hwnd_) {
        DestroyWindow(hwnd_);
    }
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Form* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = self->HandleMessage(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (onMessage) {
        LRESULT result = 0;
        if (onMessage(msg, wp, lp, &result)) return result;
    }
    if (msg == FocusLeftMessage()) {
        HWND now = GetFocus();
        bool lost = !now || now == hwnd_ || (IsChild(hwnd_, now) && !Usable(now));
        if (lost && GetActiveWindow() == hwnd_) RestoreFocus();  // otherwise the activation does it
        return 0;
    }
    switch (msg) {
    case WM_CREATE: {
        dpi_ = WindowDpi(hwnd_);
        LoadIcons();
        // Centred on the monitor's work area, at the monitor's scale.
        MONITORINFO mi{sizeof mi};
        GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY), &mi);
        int w = ScaleForDpi(design_.width, dpi_), h = ScaleForDpi(design_.height, dpi_);
        int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2;
        int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - h) / 2;
        SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        for (auto& c : controls_) c->Create(hwnd_, dpi_);
        if (onCreated) onCreated();
        return 0;
    }
    case WM_DPICHANGED: {
        auto* suggested = reinterpret_cast<RECT*>(lp);
        ApplyDpi(HIWORD(wp));
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, static_cast<HBRUSH>(background_.get()));
        return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        Control* c = FindById(GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
        if (!c) break;
        HDC dc = reinterpret_cast<HDC>(wp);
        SetTextColor(dc, c->design_.colors.text);
        if (c->Kind() == ControlKind::Edit) {
            SetBkColor(dc, c->design_.colors.back);
            return reinterpret_cast<LRESULT>(c->brush_.get());
        }
        // The form clips its children, so nothing paints under a label but the label itself:
        // it fills itself with the form's colour, which on the plain background is transparent.
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(background_.get());
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (Control* c = FindById((int)item->CtlID)) {
            c->Draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // As a dialog does: back to the control that had the focus, or the next usable one.
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        } else if (!HIWORD(wp)) {
            RestoreFocus();
            return 0;
        }
        break;
    case WM_COMMAND:
        if (lp && HIWORD(wp) == EN_SETFOCUS) lastFocus_ = reinterpret_cast<HWND>(lp);
        if (lp && HIWORD(wp) == BN_CLICKED) {
            if (Control* c = FindById(LOWORD(wp))) {
                if (c->design_.checkMode) c->SetChecked(!c->checked_);
                if (c->onClick) c->onClick();
                return 0;
            }
        }
        break;
    case WM_CLOSE:
        if (onCloseRequest && !onCloseRequest()) return 0;
        Close();
        return 0;
    case WM_DESTROY:
        if (onDestroy) onDestroy();
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}
