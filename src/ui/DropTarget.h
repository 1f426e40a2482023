#pragma once
// OLE drop targets on windows: dropped text and dropped files reported as one text each.
// UI thread only; the thread must have called OleInitialize.
#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>

using DropHandler = std::function<void(const std::wstring&)>;

// Registers a drop target on hwnd. onText gets plain text (not when the data also carries
// "HTML Format"); onFiles gets the full path of one file, or every path followed by CR LF
// when several are dropped, in the drop's order. A handler left empty means that kind of
// drop does nothing and the cursor shows no drop. False when the registration failed.
bool RegisterDropTarget(HWND hwnd, DropHandler onText, DropHandler onFiles);
// Revokes and releases the target registered on hwnd; nothing when there is none.
void RevokeDropTarget(HWND hwnd);
// The target registered on hwnd through RegisterDropTarget, null when none (not add-ref'ed).
IDropTarget* RegisteredDropTarget(HWND hwnd);

