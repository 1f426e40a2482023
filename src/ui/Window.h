#pragma once
// The window class of the toolkit's top-level windows: a class registered once by name with
// one window procedure, which finds its object at WM_NCCREATE and hands it every message; the
// window's DPI, followed when the window moves to a monitor of another scale. UI thread only.
#include <windows.h>

#include <string>

struct WindowCreateArgs {
    const wchar_t* className = nullptr;
    const wchar_t* title = L"";
    DWORD style = WS_OVERLAPPEDWINDOW;
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    HWND owner = nullptr;
    int iconId = 0;  // the class's icons, registered with it (0 for the system's)
    UINT expectedDpi = 96;  // the DPI the window will nearly always have: the class's icons are for it
};

class Window {
public:
    Window() = default;
    // A derived window destroys its window in its own destructor, while its handlers still exist.
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Null before the window is created and once it is destroyed.
    HWND Handle() const { return hwnd_; }
    // The window's DPI, from its creation on.
    UINT Dpi() const { return dpi_; }
    std::wstring Caption() const;

protected:
    // Registers the class on first use and creates the window; false when the system refused
    // it or the window's WM_CREATE failed it.
    bool CreateFrom(const WindowCreateArgs& args);
    // The DPI the class's icons were loaded for when this toolkit registered it, 0 when it gave
    // the class none. A window at another DPI sets icons of its own.
    static UINT ClassIconDpi(const wchar_t* className);
    // Every message of the window. This one follows WM_DPICHANGED (Dpi(), OnDpiChanged, then
    // the rectangle the system suggests) and leaves the rest to DefWindowProc.
    virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);
    // The window's DPI changed; Dpi() gives the new one.
    virtual void OnDpiChanged() {}

private:
    static LRESULT CALLBACK Procedure(HWND, UINT, WPARAM, LPARAM);

    HWND hwnd_ = nullptr;
    UINT dpi_ = 96;
};
