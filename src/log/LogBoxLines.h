#pragma once
// The log box's lines: appends at the end and drops the oldest lines past the limit, keeping
// the user's view and selection. UI thread only; callers hand their appends over to it.
#include <windows.h>
#include <richedit.h>

#include <string>

// Appends one piece (its text ends in CR LF) in the given format.
void AppendToLogBox(HWND box, const std::wstring& piece, const CHARFORMAT2W& format);
// Forgets the lines of the box before; the next box starts empty.
void ResetLogBoxLines();
