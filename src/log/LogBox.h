#pragma once
// The rich-edit box the log goes to: which box it is, its settings, window procedure and
// selection, and its renewal at a trim. UI thread only, but for LogBox().
#include <windows.h>

#include <functional>

class Control;

// The box every append goes to; null detaches it (appends then do nothing). A trim renews the
// box: a box that is a control's window is replaced by asking the control, a bare window is
// destroyed here.
void SetLogBox(HWND richEdit);
void SetLogBox(Control& richEdit);
HWND LogBox();
// Read-only, background, no text limit, empty.
void ConfigureLogBox(HWND richEdit);
// Replaces the box's window procedure so no border or scroll bar is drawn.
void InstallLogBoxProc(HWND richEdit);

// For the box's "复制" menu item: characters selected now, and copying them to the clipboard.
int LogSelectionLength();
void CopyLogSelection();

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
