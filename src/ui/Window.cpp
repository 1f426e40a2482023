#include "ui/Window.h"

#include <vector>

#include "ui/Dpi.h"
#include "ui/DpiImages.h"

namespace {

// A class's icons live as long as the class, which is for the process.
struct ClassIcons {
    std::wstring className;
    UINT dpi;
    UniqueIcon big, small;
};

std::vector<ClassIcons>& RegisteredClassIcons() {
    static std::vector<ClassIcons> icons;
    return icons;
}

}  // namespace

Window::~Window() {
    if (hwnd_ && IsWindow(hwnd_)) {
        // The derived handlers are gone: the window is destroyed without its object.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
}

std::wstring Window::Caption() const {
    wchar_t text[256] = L"";
    if (hwnd_) GetWindowTextW(hwnd_, text, 256);
    return text;
}

bool Window::CreateFrom(const WindowCreateArgs& args) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{sizeof wc};
    if (!GetClassInfoExW(instance, args.className, &wc)) {
        wc = WNDCLASSEXW{sizeof wc};
        wc.lpfnWndProc = Procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = args.className;
        ClassIcons icons{args.className, 0, {}, {}};
        if (args.iconId) {
            // The class's icons serve a window made at the expected DPI, where icons set on the
            // window cost Wine a conversion each before it shows.
            icons.dpi = args.expectedDpi;
            icons.big = LoadIconForDpi(args.iconId, SM_CXICON, icons.dpi);
            icons.small = LoadIconForDpi(args.iconId, SM_CXSMICON, icons.dpi);
            wc.hIcon = icons.big.get();
            wc.hIconSm = icons.small.get();
        }
        if (RegisterClassExW(&wc) && args.iconId) RegisteredClassIcons().push_back(std::move(icons));
    }
    CreateWindowExW(args.exStyle, args.className, args.title, args.style, args.x, args.y, args.width, args.height,
                    args.owner, nullptr, instance, this);
    // The procedure set hwnd_ at WM_NCCREATE and clears it at WM_NCDESTROY, also when the
    // creation failed after the window existed.
    return hwnd_ != nullptr;
}

UINT Window::ClassIconDpi(const wchar_t* className) {
    for (const ClassIcons& icons : RegisteredClassIcons())
        if (icons.className == className) return icons.dpi;
    return 0;
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        self->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
    if (msg == WM_CREATE) self->dpi_ = WindowDpi(hwnd);
    LRESULT result = self->HandleMessage(msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
    }
    return result;
}

LRESULT Window::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DPICHANGED) {
        auto* suggested = reinterpret_cast<RECT*>(lp);
        dpi_ = HIWORD(wp);
        OnDpiChanged();
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}
