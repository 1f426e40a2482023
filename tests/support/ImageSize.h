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
