#pragma once
// The log box's lines: appends at the end and drops the oldest lines past the limit, keeping
// the user's view and selection. UI thread only; callers hand their appends over to it.
#include <windows.h>
#include <richedit.h>

#include <string>

// Appends one piece (its text ends in CR LF) in the given format.
void AppendToLogBox(HWND box, const std::wstring& piece, const CHARFORMAT2W& format);
// A box like old, hidden and placed just below it, holding old's text from `from` to the end in
// its formats; null when it could not be made whole.
HWND CopyLogBoxTail(HWND old, LONG from);
// Shows the new box in the old one's place (its focus too), makes it the log box, tells the
// renewed handler and destroys the old box.
void SwapLogBox(HWND oldBox, HWND newBox);
// Forgets the lines of the box before; the next box starts empty.
void ResetLogBoxLines();
