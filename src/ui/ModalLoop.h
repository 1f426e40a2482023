#pragma once
// What makes a window modal: the thread's other windows wait (disabled) while it is open, and
// a message loop of its own runs until it is done.
#include <windows.h>

#include <vector>

// Disables every visible, enabled window of the calling thread; Restore (or the destructor)
// enables again those still there.
class ThreadWindowsDisabled {
public:
    ThreadWindowsDisabled();
    ~ThreadWindowsDisabled() { Restore(); }
    ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
    ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;
    void Restore();

private:
    std::vector<HWND> disabled_;
};

struct ModalLoopEnd {
    bool quit = false;  // WM_QUIT was taken off the queue: the caller posts it again
    WPARAM quitCode = 0;
};

// Dispatches the thread's messages, the dialog keys of window first, until done is set, the
// window is gone or the queue ends.
ModalLoopEnd RunModalLoop(HWND window, const bool& done);
