#include "timing/PeriodicTimer.h"

#include <utility>

#include "base/SrwLockHold.h"

PeriodicTimer::~PeriodicTimer() {
    const auto held = HoldExclusive(lock_);
    StopLocked();
}

bool PeriodicTimer::Start(WAITORTIMERCALLBACK callback, int32_t period, void* parameter) {
    if (period < 0) return false;
    const auto held = HoldExclusive(lock_);
    return StartLocked(callback, period, parameter);
}

bool PeriodicTimer::Stop() {
    const auto held = HoldExclusive(lock_);
    return StopLocked();
}

bool PeriodicTimer::Running() const {
    const auto held = HoldShared(lock_);
    return period_ > 0;
}

bool PeriodicTimer::StartLocked(WAITORTIMERCALLBACK callback, int32_t period, void* parameter) {
    if (queue_) StopLocked();
    callback_ = callback;
    // A queue of its own for every start: the default queue could not be deleted with the timer.
    UniqueTimerQueue queue(CreateTimerQueue());
    if (!queue) return false;
    HANDLE timer = nullptr;
    // Due time 0: the first call follows at once.
    if (!CreateTimerQueueTimer(&timer, queue.get(), callback, parameter, 0, static_cast<DWORD>(period),
                               WT_EXECUTEDEFAULT))
        return false;
    queue_ = std::move(queue);
    timer_ = timer;
    period_ = period;
    return true;
}

bool PeriodicTimer::StopLocked() {
    if (!queue_) return true;
    // No completion event: marks the timer for deletion and returns at once; a call in progress
    // finishes by itself and none follows. False (ERROR_IO_PENDING) while a call still runs; the
    // queue's deletion keeps that last error.
    const bool deleted = DeleteTimerQueueTimer(queue_.get(), timer_, nullptr) != FALSE;
    timer_ = nullptr;
    queue_.reset();
    period_ = 0;
    return deleted;
}
