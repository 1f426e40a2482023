/*
 * Passes straight through to the system's shutdown-block reason calls.
 */
#include "app/ShutdownBlock.h"

BOOL HoldSessionEndFor(HWND window, LPCWSTR reason) { return ShutdownBlockReasonCreate(window, reason); }

BOOL ReleaseSessionEnd(HWND window) { return ShutdownBlockReasonDestroy(window); }
