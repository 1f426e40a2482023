#pragma once
// The log box's renewal at a trim. UI thread only.
#include <windows.h>

#include <functional>

// The log box renewed: a new box like the old one in its place, holding the old one's text from
// a point on, hidden until shown; the old one gone. When the rich-text copy into the new box
// falls short, appendKeptLines puts the kept lines into a fresh empty box instead.
struct RenewedLogBox {
    HWND box = nullptr;    // null: no new box could be made, the old one is untouched
    bool shown = false;    // the old box was visible
    bool focused = false;  // and had the focus
    bool exact = true;     // the new box holds exactly the kept text
};
RenewedLogBox RenewLogBox(HWND old, LONG from, const std::function<void(HWND)>& appendKeptLines);
// Shows the renewed box and gives it the focus, as the old box was.
void ShowRenewedLogBox(const RenewedLogBox& renewed);
