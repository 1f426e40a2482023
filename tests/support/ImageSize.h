#pragma once
// The pixel size of a bitmap or an icon, {0, 0} for none.
#include <windows.h>

#include "base/UniqueHandle.h"

inline SIZE BitmapSize(HBITMAP bmp) {
    BITMAP bm{};
    if (!bmp || !GetObjectW(bmp, sizeof bm, &bm)) return {0, 0};
    return {bm.bmWidth, bm.bmHeight};
}

inline SIZE IconSize(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return {0, 0};
    UniqueBitmap color(info.hbmColor), mask(info.hbmMask);
    return BitmapSize(info.hbmColor);
}

// The icon the system shows for a window: the window's own, else its class's.
inline HICON ShownIcon(HWND hwnd, bool big) {
    auto own = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
    return own ? own : reinterpret_cast<HICON>(GetClassLongPtrW(hwnd, big ? GCLP_HICON : GCLP_HICONSM));
}
