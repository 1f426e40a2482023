#pragma once
// Seams of the exit path for tests; included by tests only.
#include <windows.h>

// How long the exit waits for the work under way before it stops the services; 0 for the real
// 20 s. UI thread, while no exit runs.
void SetExitWorkWaitForTests(int timeoutMs);

// What tests put in place of the system's shutdown block reason calls.
struct ShutdownBlockCalls {
    BOOL(WINAPI* Create)(HWND window, LPCWSTR reason);
    BOOL(WINAPI* Destroy)(HWND window);
};

// The calls the session end makes from now on; the system's own until a test sets others.
void SetShutdownBlockCalls(const ShutdownBlockCalls& calls);
