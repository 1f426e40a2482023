#pragma once
// Window enumeration with a plain callable. (The system's callbacks use the stdcall convention
// on 32-bit Windows, which a lambda does not convert to with every compiler.)
#include <windows.h>

#include <functional>
#include <string>

namespace windowwalk {
inline BOOL CALLBACK Visit(HWND hwnd, LPARAM visitor) {
    return (*reinterpret_cast<const std::function<bool(HWND)>*>(visitor))(hwnd) ? TRUE : FALSE;
}
}  // namespace windowwalk

// The window's text as another process reads it: empty when the window's thread does not answer
// within five seconds, so a hung program cannot hold the reader.
inline std::wstring WindowTextOf(HWND hwnd) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(hwnd, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                        &got);
    text.resize(got);
    return text;
}

// Calls visit for every top-level window until it returns false.
inline void ForEachTopLevelWindow(const std::function<bool(HWND)>& visit) {
    EnumWindows(windowwalk::Visit, reinterpret_cast<LPARAM>(&visit));
}

inline void ForEachThreadWindow(DWORD threadId, const std::function<bool(HWND)>& visit) {
    EnumThreadWindows(threadId, windowwalk::Visit, reinterpret_cast<LPARAM>(&visit));
}
