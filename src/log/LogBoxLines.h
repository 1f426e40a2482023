#pragma once
// The log box's lines: appends at the end and drops the oldest lines past the limit, keeping
// the user's view and selection. UI thread only; callers hand their appends over to it.
#include <windows.h>
#include <richedit.h>

#include <functional>
#include <string>

// Appends one piece (its text ends in CR LF) in the given format.
void AppendToLogBox(HWND box, const std::wstring& piece, const CHARFORMAT2W& format);
// The log box renewed: a new box like the old one in its place, holding the old one's text from
// a point on, hidden until shown; the old one destroyed. When the rich-text copy into the new
// box falls short, appendKeptLines puts the kept lines into a fresh empty box instead.
struct RenewedLogBox {
    HWND box = nullptr;  // null: no new box could be made, the old one is untouched
    bool shown = false;    // the old box was visible
    bool focused = false;  // and had the focus
    bool exact = true;     // the new box holds exactly the kept text
};
RenewedLogBox RenewLogBox(HWND old, LONG from, const std::function<void(HWND)>& appendKeptLines);
// Shows the renewed box and gives it the focus, as the old box was.
void ShowRenewedLogBox(const RenewedLogBox& renewed);
// Forgets the lines of the box before; the next box starts empty.
void ResetLogBoxLines();
