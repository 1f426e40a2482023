#pragma once
// A real rich-edit log box in a top-level window of the test's (UI) thread. The host stays
// hidden unless asked: Wine paints a visible rich edit at every change, which is slow.
#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "log/Log.h"
#include "log/LogBox.h"

// A box of the styles ConfigureLogBox expects, with a border of its own (the main window's box
// is drawn without one).
constexpr DWORD LogBoxStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY;

class LogBoxWindow {
public:
    explicit LogBoxWindow(int width = 600, int height = 300, bool visible = false) {
        LoadLibraryW(L"msftedit.dll");
        static const wchar_t* kClass = L"VelmoTestLogHost";
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassW(&wc);
        host_ = CreateWindowExW(0, kClass, L"log host", WS_POPUP | (visible ? WS_VISIBLE : 0), 10, 10, width + 20, height + 20,
                                nullptr, nullptr, wc.hInstance, nullptr);
        box_ = CreateWindowExW(0, MSFTEDIT_CLASS, L"", LogBoxStyle | WS_BORDER, 5, 5, width, height, host_,
                               nullptr, wc.hInstance, nullptr);
        ConfigureLogBox(box_);
        SetLogBox(box_);
    }
    ~LogBoxWindow() {
        SetLogBox(nullptr);
        DestroyWindow(host_);
    }
    LogBoxWindow(const LogBoxWindow&) = delete;
    LogBoxWindow& operator=(const LogBoxWindow&) = delete;

    HWND host() const { return host_; }
    // The log box: the one made here until a trim renews it.
    HWND box() const { return LogBox() ? LogBox() : box_; }

    // The text as the control holds it: paragraphs end in a single CR.
    std::wstring Text() const {
        GETTEXTLENGTHEX len{GTL_NUMCHARS | GTL_PRECISE, 1200};
        LRESULT n = SendMessageW(box(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len), 0);
        std::wstring text(static_cast<size_t>(n) + 1, L'\0');
        GETTEXTEX get{};
        get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        get.flags = GT_DEFAULT;
        get.codepage = 1200;
        LRESULT got = SendMessageW(box(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                   reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(got));
        return text;
    }

    // Paragraphs with the character position each starts at.
    struct Paragraph {
        std::wstring text;
        LONG start;
    };
    std::vector<Paragraph> Paragraphs() const {
        std::vector<Paragraph> out;
        std::wstring text = Text();
        LONG start = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t cr = text.find(L'\r', pos);
            if (cr == std::wstring::npos) cr = text.size();
            out.push_back({text.substr(pos, cr - pos), start});
            start += static_cast<LONG>(cr - pos + 1);
            pos = cr + 1;
        }
        return out;
    }

    CHARFORMAT2W FormatAt(LONG cp) const {
        CHARRANGE one{cp, cp + 1};
        SendMessageW(box(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof cf;
        SendMessageW(box(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }
    // The colour of one character; the automatic colour reads as LogAutoColor.
    COLORREF ColorAt(LONG cp) const {
        CHARFORMAT2W cf = FormatAt(cp);
        return (cf.dwEffects & CFE_AUTOCOLOR) ? LogAutoColor : cf.crTextColor;
    }

    // The view shows the end: a scroll further down would not move it.
    bool AtEnd() const {
        POINT view{};
        SendMessageW(box(), EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
        LRESULT first = FirstVisibleLine();
        SendMessageW(box(), EM_LINESCROLL, 0, 100);
        bool end = FirstVisibleLine() == first;
        SendMessageW(box(), EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
        return end;
    }
    // The character at the top left of the view.
    LONG TopOfView() const {
        POINTL corner{1, 1};
        return static_cast<LONG>(SendMessageW(box(), EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&corner)));
    }
    // Scrolls so that the display line holding cp is the top of the view.
    void ScrollToTop(LONG cp) const {
        LRESULT line = SendMessageW(box(), EM_EXLINEFROMCHAR, 0, cp);
        SendMessageW(box(), EM_LINESCROLL, 0, line - FirstVisibleLine());
    }

    LRESULT LineCount() const { return SendMessageW(box(), EM_GETLINECOUNT, 0, 0); }
    LRESULT FirstVisibleLine() const { return SendMessageW(box(), EM_GETFIRSTVISIBLELINE, 0, 0); }

private:
    HWND host_ = nullptr;
    HWND box_ = nullptr;
};
