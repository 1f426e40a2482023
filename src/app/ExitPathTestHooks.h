#pragma once
// What tests put in place of the system's shutdown block reason calls; included by tests only.
#include <windows.h>

struct ShutdownBlockCalls {
    BOOL(WINAPI* Create)(HWND window, LPCWSTR reason);
    BOOL(WINAPI* Destroy)(HWND window);
};

// The calls the session end makes from now on; the system's own until a test sets others.
void SetShutdownBlockCalls(const ShutdownBlockCalls& calls);
