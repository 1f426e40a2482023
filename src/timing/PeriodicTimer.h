#pragma once
// A routine called at once and then every period on a thread-pool thread.
#include <windows.h>
#include <cstdint>

#include "base/UniqueHandle.h"

// Owns its timer queue and timer: destruction stops a running timer (without waiting for a
// call in progress). Callbacks are never serialised; a long call may overlap the next one.
class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Replaces a running timer. A negative period is refused (false, nothing changes).
    bool Start(WAITORTIMERCALLBACK callback, int32_t period = 1000, void* parameter = nullptr);
    // Never waits for a running call, so it may be called from inside the callback.
    // True when nothing was running; false when a call was still running (it finishes by itself).
    bool Stop();
    // Started and not stopped since.
    bool Running() const;

private:
    bool StartLocked(WAITORTIMERCALLBACK callback, int32_t period, void* parameter);
    bool StopLocked();

    // Defined by the tests, which change and ask the period.
    friend bool SetTimerPeriod(PeriodicTimer& timer, int32_t period);
    friend int32_t TimerPeriod(const PeriodicTimer& timer);

    // Guards the fields only; never held while waiting for a callback, so the callback may call
    // Stop, and a stop request may meet a watchdog tick that stops too.
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    UniqueTimerQueue queue_;
    HANDLE timer_ = nullptr;  // belongs to queue_, which deletes it
    WAITORTIMERCALLBACK callback_ = nullptr;
    int32_t period_ = 0;
};
