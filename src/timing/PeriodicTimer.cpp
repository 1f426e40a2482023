#include "timing/PeriodicTimer.h"

#include "base/ScopeExit.h"

namespace {
// Holds lock exclusively until the result goes.
auto HoldExclusive(SRWLOCK& lock) {
    AcquireSRWLockExclusive(&lock);
    return ScopeExit([&lock] { ReleaseSRWLockExclusive(&lock); });
}
}  // namespace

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

bool PeriodicTimer::SetPeriod(int32_t period) {
    if (period < 0) return false;
    const auto held = HoldExclusive(lock_);
    if (period_ == 0) {
        if (period == 0) return true;
        // Never started: there is nothing to run.
        if (!callback_) return false;
        return StartLocked(callback_, period, nullptr);
    }
    if (period == period_) return true;
    if (period == 0) return StopLocked();
    if (!ChangeTimerQueueTimer(timerQueue_, timer_, 0, static_cast<ULONG>(period))) return false;
    period_ = period;
    return true;
}

int32_t PeriodicTimer::GetPeriod() const {
    AcquireSRWLockShared(&lock_);
    ScopeExit release([this] { ReleaseSRWLockShared(&lock_); });
    return period_;
}

bool PeriodicTimer::StartLocked(WAITORTIMERCALLBACK callback, int32_t period, void* parameter) {
    if (timerQueue_ || timer_) StopLocked();
    callback_ = callback;
    // A queue of its own for every start: the default queue could not be deleted with the timer.
    timerQueue_ = CreateTimerQueue();
    if (!timerQueue_) return false;
    // Due time 0: the first call follows at once.
    if (!CreateTimerQueueTimer(&timer_, timerQueue_, callback, parameter, 0, static_cast<DWORD>(period),
                               WT_EXECUTEDEFAULT)) {
        timer_ = nullptr;
        DeleteTimerQueueEx(timerQueue_, nullptr);
        timerQueue_ = nullptr;
        return false;
    }
    period_ = period;
    return true;
}

bool PeriodicTimer::StopLocked() {
    if (!timerQueue_ || !timer_) return true;
    // No completion event: marks the timer for deletion and returns at once; a call in progress
    // finishes by itself and none follows. False (ERROR_IO_PENDING) while a call still runs.
    bool deleted = DeleteTimerQueueTimer(timerQueue_, timer_, nullptr) != FALSE;
    DWORD error = GetLastError();
    DeleteTimerQueueEx(timerQueue_, nullptr);
    timerQueue_ = nullptr;
    timer_ = nullptr;
    period_ = 0;
    SetLastError(error);
    return deleted;
}

PeriodicTimer& WatchdogTimer() {
    static PeriodicTimer timer;
    return timer;
}
