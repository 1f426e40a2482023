#pragma once
// The rich-edit box the log goes to: which box it is, its settings, window procedure and
// selection (its renewal at a trim: LogBoxRenewal.h). UI thread only, but for LogBox().
#include <windows.h>

#include "base/UniqueHandle.h"

class Control;

// The box every append goes to; null detaches it (appends then do nothing). A trim renews the
// box: a box that is a control's window is replaced by asking the control, a bare window is
// destroyed here.
void SetLogBox(HWND richEdit);
void SetLogBox(Control& richEdit);
HWND LogBox();
// Read-only, background, no text limit, empty.
void ConfigureLogBox(HWND richEdit);
// Subclasses the box so no border or scroll bar is drawn; a second call changes nothing.
void InstallLogBoxProc(HWND richEdit);

// For the box's "复制" menu item: characters selected now, and copying them to the clipboard.
int LogSelectionLength();
void CopyLogSelection();

// What the renewal asks of the box. The box has the log box's own window procedure.
bool HasLogBoxProc(HWND box);
// A message of a log box is being handled further up this thread's stack: no box may go now.
bool InsideLogBoxMessage();
// The box the log goes to from now on. The old one goes: its control replaces its own window, a
// bare one is destroyed here.
void HandOverLogBox(HWND from, UniqueWindow to);
