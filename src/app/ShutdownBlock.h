#pragma once
// The reason the session end is held for, told to the system. A file of its own, so that a test
// build of the manager can link its own calls in its place (tests/seams) and record them.
#include <windows.h>

// ShutdownBlockReasonCreate.
BOOL HoldSessionEndFor(HWND window, LPCWSTR reason);
// ShutdownBlockReasonDestroy.
BOOL ReleaseSessionEnd(HWND window);
