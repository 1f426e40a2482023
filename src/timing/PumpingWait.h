#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>

// Waits milliseconds (none when 0 or less) while dispatching the calling thread's messages.
// WM_QUIT stays in the queue for the main loop.
void PumpingWait(int32_t milliseconds);

// The same wait, ended early when abort is signalled; false when it was.
bool PumpingWaitUnless(HANDLE abort, int32_t milliseconds);

// Waits, dispatching messages, until done() holds (true) or limitMs has passed (false). done() is
// asked first and then after every pumping wait of stepMs; a negative limit never ends the wait.
bool PumpingWaitUntil(const std::function<bool()>& done, int32_t limitMs, int32_t stepMs);

// Waits, dispatching messages, until object is signalled (true) or limitMs has passed (false).
bool PumpingWaitFor(HANDLE object, int32_t limitMs);
