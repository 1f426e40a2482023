#pragma once
// Window enumeration with a plain callable. (The system's callbacks use the stdcall convention
// on 32-bit Windows, which a lambda does not convert to with every compiler.)
#include <windows.h>

#include <functional>

namespace windowwalk {
inline BOOL CALLBACK Visit(HWND hwnd, LPARAM visitor) {
    return (*reinterpret_cast<const std::function<bool(HWND)>*>(visitor))(hwnd) ? TRUE : FALSE;
}
}  // namespace windowwalk

// Calls visit for every top-level window until it returns false.
inline void ForEachTopLevelWindow(const std::function<bool(HWND)>& visit) {
    EnumWindows(windowwalk::Visit, reinterpret_cast<LPARAM>(&visit));
}

inline void ForEachThreadWindow(DWORD threadId, const std::function<bool(HWND)>& visit) {
    EnumThreadWindows(threadId, windowwalk::Visit, reinterpret_cast<LPARAM>(&visit));
}
