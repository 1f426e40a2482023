/*
 * Reads and changes a PeriodicTimer's period through its private lock and fields, changing it
 * under the exclusive lock and reading it under the shared one.
 */
#include "timing/PeriodicTimerTestHooks.h"

#include "base/SrwLockHold.h"

bool SetTimerPeriod(PeriodicTimer& timer, int32_t period) {
    if (period < 0) return false;
    const auto held = HoldExclusive(timer.lock_);
    if (timer.period_ == 0) {
        if (period == 0) return true;
        // Never started: there is nothing to run.
        if (!timer.callback_) return false;
        return timer.StartLocked(timer.callback_, period, nullptr);
    }
    if (period == timer.period_) return true;
    if (period == 0) return timer.StopLocked();
    // Due time 0 makes the next call come at once; period_ is stored only after the system accepts
    // the change.
    if (!ChangeTimerQueueTimer(timer.queue_.get(), timer.timer_, 0, static_cast<ULONG>(period))) return false;
    timer.period_ = period;
    return true;
}

int32_t TimerPeriod(const PeriodicTimer& timer) {
    const auto held = HoldShared(timer.lock_);
    return timer.period_;
}
