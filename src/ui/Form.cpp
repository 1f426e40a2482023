#include "ui/Form.h"

#include "ui/Dpi.h"
#include "ui/DpiImages.h"
#include "ui/ModalLoop.h"

namespace {

// Posted when the control holding the focus was disabled or hidden: the whole change (a pass
// over the controls) is done by the time it arrives.
UINT FocusLeftMessage() {
    static UINT message = RegisterWindowMessageW(L"VelmoBotRun.FocusLeft");
    return message;
}

bool Usable(HWND control) {
    return (GetWindowLongW(control, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

}  // namespace

Form::Form(FormDesign design) : design_(std::move(design)), controls_(*this, design_.controls) {}

Form::~Form() {
    if (Handle() && IsWindow(Handle())) DestroyWindow(Handle());
}

bool Form::Create(HWND owner, bool visible) {
    createError_.clear();
    if (!controls_.Missing().empty()) {
        createError_ = std::wstring(L"The design of ") + design_.className + L" has no control named";
        for (const std::wstring& name : controls_.Missing()) createError_ += L" \"" + name + L"\"";
        createError_ += L" of the kind asked for.";
    } else {
        background_.reset(CreateSolidBrush(design_.background));
        WindowCreateArgs args;
        args.className = design_.className;
        args.title = design_.title;
        args.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | (design_.minimizeBox ? WS_MINIMIZEBOX : 0);
        args.exStyle = owner ? WS_EX_DLGMODALFRAME : WS_EX_APPWINDOW;
        // Made at its size and with its icons for the system's DPI, nearly always its own: the
        // centring that follows then only moves it, and Wine makes no second surface for it.
        args.expectedDpi = WindowDpi(nullptr);
        args.width = ScaleForDpi(design_.width, args.expectedDpi);
        args.height = ScaleForDpi(MadeHeight(), args.expectedDpi);
        args.owner = owner;
        args.iconId = design_.iconId;
        holdBack_ = visible;
        bool made = CreateFrom(args);
        if (made && visible) {
            ShowWindow(Handle(), SW_SHOW);
            // Drawn before the held-back controls load their libraries.
            UpdateWindow(Handle());
            if (onShown) onShown();
            made = CreateAfterShown();
            if (!made) DestroyWindow(Handle());
        }
        holdBack_ = false;
        if (made) {
            if (onControlsCreated) onControlsCreated();
            return true;
        }
        if (createError_.empty())
            createError_ = std::wstring(L"The window ") + design_.className + L" could not be created (error " +
                           std::to_wstring(GetLastError()) + L").";
        background_.reset();
    }
    OutputDebugStringW((L"VelmoBotRun: " + createError_ + L"\n").c_str());
    return false;
}

void Form::OnDpiChanged() {
    LoadIcons();
    for (size_t i = 0; i < controls_.Count(); ++i) controls_.At(i).Layout(Dpi());
}

void Form::LoadIcons() {
    if (!design_.iconId) return;
    // The window keeps using the old icons until it has the new ones.
    UniqueIcon bigIcon = LoadIconForDpi(design_.iconId, SM_CXICON, Dpi());
    UniqueIcon smallIcon = LoadIconForDpi(design_.iconId, SM_CXSMICON, Dpi());
    SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
    iconBig_ = std::move(bigIcon);
    iconSmall_ = std::move(smallIcon);
}

void Form::RunModal(HWND owner) {
    // Every other window of this thread waits while the modal window is open.
    ThreadWindowsDisabled others;
    inModal_ = true;
    modalDone_ = false;
    ModalLoopEnd end;
    if (Create(owner, true)) {
        SetForegroundWindow(Handle());
        end = RunModalLoop(Handle(), modalDone_);
    }
    inModal_ = false;
    others.Restore();
    if (Handle()) DestroyWindow(Handle());
    if (owner && IsWindow(owner)) SetForegroundWindow(owner);
    if (end.quit) PostQuitMessage((int)end.quitCode);  // the main loop must still see it
}

void Form::FocusLeft() { PostMessageW(Handle(), FocusLeftMessage(), 0, 0); }

void Form::HandleReplaced(HWND oldHandle, HWND newHandle) {
    if (lastFocus_ == oldHandle) lastFocus_ = newHandle;
}

void Form::NoteFocusTaken(HWND control) {
    lastFocus_ = control;
    if (!placing_) focusChosen_ = true;
}

void Form::PlaceFocus(HWND target) {
    placing_ = true;
    SetFocus(target);
    placing_ = false;
    lastFocus_ = target;
}

void Form::RestoreFocus() {
    HWND target = lastFocus_;
    if (!target || !IsWindow(target) || !IsChild(Handle(), target) || !Usable(target)) {
        // The control the user chose is gone from use: the form chooses now.
        target = NextFocusTarget(target);
        focusChosen_ = false;
    }
    PlaceFocus(target ? target : Handle());
}

void Form::SettleFocus() {
    if (focusChosen_ || !Handle()) return;
    HWND first = NextFocusTarget(nullptr);
    if (!first) return;
    if (GetActiveWindow() != Handle()) {
        lastFocus_ = first;  // the activation gives it the focus
    } else if (HWND now = GetFocus(); now != first) {
        // A control that took the focus without a word to the form was given it by the user.
        if (now == lastFocus_) PlaceFocus(first);
    }
}

// The next usable tab stop after from, in tab order and wrapping round; the first one when
// from is none.
HWND Form::NextFocusTarget(HWND from) const {
    size_t n = controls_.Count(), at = n - 1;
    for (size_t i = 0; i < n; ++i)
        if (controls_.At(i).Handle() && controls_.At(i).Handle() == from) at = i;
    for (size_t k = 1; k <= n; ++k) {
        HWND h = controls_.At((at + k) % n).Handle();
        if (h && (GetWindowLongW(h, GWL_STYLE) & WS_TABSTOP) && Usable(h)) return h;
    }
    return nullptr;
}

void Form::Close() {
    if (inModal_) {
        modalDone_ = true;
        PostMessageW(Handle(), WM_NULL, 0, 0);
    } else if (Handle()) {
        DestroyWindow(Handle());
    }
}

bool Form::OnCreate() {
    if (ClassIconDpi(design_.className) != Dpi()) LoadIcons();
    // Centred on the monitor's work area, at the monitor's scale.
    MONITORINFO mi{sizeof mi};
    GetMonitorInfoW(MonitorFromWindow(Handle(), MONITOR_DEFAULTTOPRIMARY), &mi);
    // Centred for the designed height, then given the height it keeps, in one move: each costs
    // about as much as making a control.
    const int w = ScaleForDpi(design_.width, Dpi()), h = ScaleForDpi(MadeHeight(), Dpi());
    const int x = mi.rcWork.left + (mi.rcWork.right - mi.rcWork.left - w) / 2;
    const int y = mi.rcWork.top + (mi.rcWork.bottom - mi.rcWork.top - ScaleForDpi(design_.height, Dpi())) / 2;
    RECT made;
    GetWindowRect(Handle(), &made);
    const bool sized = made.right - made.left == w && made.bottom - made.top == h;
    SetWindowPos(Handle(), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | (sized ? SWP_NOSIZE : 0));
    for (size_t i = 0; i < controls_.Count(); ++i) {
        Control& c = controls_.At(i);
        if (holdBack_ && c.AfterShown()) continue;
        if (!CreateControl(c)) return false;
    }
    created_ = true;
    if (onCreated) onCreated();
    return true;
}

bool Form::CreateControl(Control& c) {
    if (c.Create(Handle(), Dpi())) return true;
    createError_ = L"The control \"" + c.Name() + L"\" of " + design_.className + L" could not be created (error " +
                   std::to_wstring(GetLastError()) + L").";
    return false;
}

bool Form::CreateAfterShown() {
    HWND before = HWND_TOP;  // a dialog's tab order is its children's z-order, first on top
    for (size_t i = 0; i < controls_.Count(); ++i) {
        Control& c = controls_.At(i);
        if (c.AfterShown()) {
            if (!CreateControl(c)) return false;
            SetWindowPos(c.Handle(), before, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        before = c.Handle();
    }
    return true;
}

bool Form::ReflectToControl(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    Control* c = nullptr;
    if (msg == WM_COMMAND) {
        c = controls_.FindByHandle(reinterpret_cast<HWND>(lp));
        if (!c || !c->OnCommand(HIWORD(wp))) return false;
        *result = 0;
        return true;
    }
    if (msg == WM_NOTIFY) {
        auto* header = reinterpret_cast<const NMHDR*>(lp);
        c = controls_.FindByHandle(header->hwndFrom);
        return c && c->OnNotify(*header, result);
    }
    if (msg == WM_DRAWITEM) {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        c = controls_.FindByHandle(item->hwndItem);
        if (!c || !c->OnDrawItem(*item)) return false;
        *result = TRUE;
        return true;
    }
    if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) {
        c = controls_.FindByHandle(reinterpret_cast<HWND>(lp));
        HBRUSH brush = c ? c->OnCtlColor(reinterpret_cast<HDC>(wp)) : nullptr;
        if (!brush) return false;
        *result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    return false;
}

LRESULT Form::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (onMessage) {
        LRESULT result = 0;
        if (onMessage(msg, wp, lp, &result)) return result;
    }
    if (msg == FocusLeftMessage()) {
        HWND now = GetFocus();
        bool lost = !now || now == Handle() || (IsChild(Handle(), now) && !Usable(now));
        if (lost && GetActiveWindow() == Handle()) RestoreFocus();  // otherwise the activation does it
        return 0;
    }
    // As a dialog does, the focus goes back to the control that last had it: an edit box
    // reports taking it, a picture button notes it itself.
    if (msg == WM_COMMAND && lp && HIWORD(wp) == EN_SETFOCUS) NoteFocusTaken(reinterpret_cast<HWND>(lp));
    LRESULT reflected = 0;
    if (ReflectToControl(msg, wp, lp, &reflected)) return reflected;
    switch (msg) {
    case WM_CREATE:
        // A control the system refused fails the window: CreateWindowEx then gives null and
        // the window is destroyed with what it had made.
        return OnCreate() ? 0 : -1;
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, background_.get());
        return 1;
    }
    case WM_ACTIVATE:
        // As a dialog does: back to the control that had the focus, or the next usable one.
        if (LOWORD(wp) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
        } else if (!HIWORD(wp)) {
            RestoreFocus();
            return 0;
        }
        break;
    case WM_CLOSE:
        if (onCloseRequest && !onCloseRequest()) return 0;
        Close();
        return 0;
    case WM_DESTROY:
        if (created_ && onDestroy) onDestroy();
        return 0;
    case WM_NCDESTROY:
        // The controls' windows went before the form's: their fonts, brushes and pictures go now.
        created_ = false;
        lastFocus_ = nullptr;
        focusChosen_ = false;
        for (size_t i = 0; i < controls_.Count(); ++i) controls_.At(i).Detach();
        iconBig_.reset();
        iconSmall_.reset();
        break;
    }
    return Window::HandleMessage(msg, wp, lp);
}
