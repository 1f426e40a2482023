#pragma once
#include <windows.h>

// The designs hold pixels at 96 DPI; everything on screen is scaled by the window's DPI.
UINT WindowDpi(HWND hwnd);
inline int ScaleForDpi(int value, UINT dpi) { return MulDiv(value, (int)dpi, 96); }
