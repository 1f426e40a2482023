#pragma once
// A service's process waited on by the thread pool, so its end is known at once rather than at
// the watchdog's next look.
#include <windows.h>

#include <mutex>

#include "base/UniqueHandle.h"

class ProcessWatch {
public:
    ProcessWatch() = default;
    ~ProcessWatch() { Stop(); }
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    // Takes process (SYNCHRONIZE access) and calls onEnd(context) once, on a pool thread, when it
    // ends; a watch under way is stopped first. onEnd must return promptly: stopping a watch waits
    // for it. False, with nothing watched, when the pool refused the wait.
    bool Start(UniqueHandle process, WAITORTIMERCALLBACK onEnd, void* context);
    // Stops watching; a call of onEnd under way has finished when this returns. Never from onEnd.
    void Stop();

private:
    std::mutex lock_;
    // Declared before the wait, so the wait always goes first.
    UniqueHandle process_;
    UniqueWaitRegistration wait_;
};
