#pragma once
// The UI thread owns every window. Other threads hand a whole change to it in one
// synchronous call, so an append or a control pass is one unit and never interleaves.
#include <windows.h>
#include <functional>

// Creates the hidden courier window on the calling thread, which becomes the UI thread; false
// when the system refused the window.
bool InitUiThread();
// Destroys the courier; later hand-overs do nothing and return false.
void ShutdownUiThread();
bool IsUiThread();
// Runs work on the UI thread and returns when it is done; runs it at once on the UI thread.
// The UI thread keeps dispatching sent messages in every wait of its own, so this never
// deadlocks as long as the UI thread never blocks without pumping.
bool RunOnUiThread(const std::function<void()>& work);
// Hands work to the UI thread and returns at once, for a thread that must not wait for it; false
// when there is no UI thread to take it. Work still queued when the UI thread shuts down is dropped.
bool PostToUiThread(std::function<void()> work);
