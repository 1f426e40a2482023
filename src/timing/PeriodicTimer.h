#pragma once
// A routine called at once and then every period on a thread-pool thread.
#include <windows.h>
#include <cstdint>

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    virtual ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    virtual bool Start(WAITORTIMERCALLBACK callback, int32_t period = 1000, void* parameter = nullptr);
    // Never waits for a running call, so it may be called from inside the callback.
    virtual bool Stop();
    virtual bool SetPeriod(int32_t period);
    virtual int32_t GetPeriod() const;

private:
    HANDLE timerQueue_ = nullptr;
    HANDLE timer_ = nullptr;
    WAITORTIMERCALLBACK callback_ = nullptr;
    int32_t period_ = 0;
};

PeriodicTimer& WatchdogTimer();
