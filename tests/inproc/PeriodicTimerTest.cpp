#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>

#include "base/UniqueHandle.h"
#include "services/Watchdog.h"
#include "timing/PeriodicTimer.h"
#include "timing/PeriodicTimerTestHooks.h"

namespace {
// What one callback saw. Static storage: a pool thread may still finish a call after a test
// has stopped its timer.
struct Recorder {
    std::atomic<int> calls{0};
    std::atomic<void*> parameter{nullptr};
    // When the first calls came.
    static constexpr int kTimed = 8;
    std::atomic<ULONGLONG> at[kTimed]{};
    UniqueHandle called{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

    void Reset() {
        calls = 0;
        parameter = nullptr;
        for (auto& t : at) t = 0;
        ResetEvent(called.get());
    }
    void Note(void* p) {
        parameter = p;
        const int call = calls++;
        if (call < kTimed) at[call] = GetTickCount64();
        SetEvent(called.get());
    }
    bool WaitCall(DWORD ms) { return WaitForSingleObject(called.get(), ms) == WAIT_OBJECT_0; }
    // Calls stopped: the count holds still while a timer of the stopped one's period calls ten
    // times (see PeriodsPass).
    bool Quiet(int32_t period);
};
Recorder first, second, periodClock;
void CALLBACK RecordFirst(void* p, BOOLEAN) { first.Note(p); }
void CALLBACK RecordSecond(void* p, BOOLEAN) { second.Note(p); }
void CALLBACK RecordPeriodClock(void* p, BOOLEAN) { periodClock.Note(p); }

// Time told in a timer's own periods: a timer of this period, started for the purpose, has
// called `periods` times after its first call, which comes at once. A timer that was meant to
// have stopped and still ran would have called in that span too, however late a busy machine
// runs the pool's calls. `before` runs after that first call, so a call already handed to the pool
// has had its turn to begin.
bool PeriodsPass(int32_t period, int periods, const std::function<void()>& before = {}) {
    periodClock.Reset();
    PeriodicTimer timer;
    if (!timer.Start(&RecordPeriodClock, period)) return false;
    bool passed = periodClock.WaitCall(10000);
    if (passed && before) before();
    while (passed && periodClock.calls < periods + 1) passed = periodClock.WaitCall(10000);
    timer.Stop();
    return passed;
}

bool Recorder::Quiet(int32_t period) {
    int before = -1;
    return PeriodsPass(period, 10, [&] { before = calls; }) && calls == before;
}

class PeriodicTimerTest : public testing::Test {
protected:
    void SetUp() override {
        first.Reset();
        second.Reset();
    }
};
}  // namespace

TEST_F(PeriodicTimerTest, FirstCallAtOnceThenEveryDefaultPeriod) {
    PeriodicTimer timer;
    EXPECT_EQ(TimerPeriod(timer), 0);
    const ULONGLONG start = GetTickCount64();
    ASSERT_TRUE(timer.Start(&RecordFirst));
    EXPECT_EQ(TimerPeriod(timer), 1000);
    // Call k is due at start + k * 1000 ms: never earlier, and as late as a busy machine makes
    // it. So the calls are measured against their due times, not against each other.
    constexpr int kCalls = 4;
    while (first.calls < kCalls) ASSERT_TRUE(first.WaitCall(10000)) << first.calls.load() << " calls";
    timer.Stop();  // its result only says whether a call was still running
    EXPECT_EQ(first.parameter.load(), nullptr);
    ULONGLONG leastLate = ~0ull;
    for (int k = 0; k < kCalls; ++k) {
        const ULONGLONG due = start + 1000u * static_cast<ULONGLONG>(k);
        // The tick count moves in steps of up to 16 ms.
        EXPECT_GE(first.at[k] + 20, due) << "call " << k << " came before its time: a period under 1000 ms";
        if (first.at[k] >= due) leastLate = std::min(leastLate, first.at[k] - due);
    }
    // Had the first call waited for a period, every call would be at least 1000 ms late.
    EXPECT_LT(leastLate, 700u) << "the first call at once, not after the 1000 ms period";
    // Over three periods a longer period adds up, while a late call counts once.
    EXPECT_LT(first.at[kCalls - 1] - start, 1000u * (kCalls - 1) + 1500u) << "every 1000 ms, not less often";
}

TEST_F(PeriodicTimerTest, StartOnARunningTimerReplacesIt) {
    PeriodicTimer timer;
    int oldToken = 0, newToken = 0;
    ASSERT_TRUE(timer.Start(&RecordFirst, 20, &oldToken));
    ASSERT_TRUE(first.WaitCall(2000));
    ASSERT_TRUE(first.WaitCall(2000));
    EXPECT_EQ(first.parameter.load(), &oldToken);

    ASSERT_TRUE(timer.Start(&RecordSecond, 25, &newToken));
    EXPECT_EQ(TimerPeriod(timer), 25);
    EXPECT_TRUE(first.Quiet(20));
    while (second.calls < 3) ASSERT_TRUE(second.WaitCall(10000)) << second.calls.load() << " calls";
    EXPECT_EQ(second.parameter.load(), &newToken);
    timer.Stop();
}

TEST_F(PeriodicTimerTest, StopOnAnIdleTimerSucceedsAndCallsNothing) {
    PeriodicTimer timer;
    EXPECT_TRUE(timer.Stop());
    EXPECT_EQ(first.calls.load(), 0);

    ASSERT_TRUE(timer.Start(&RecordFirst, 30));
    ASSERT_TRUE(first.WaitCall(2000));
    Sleep(5);
    timer.Stop();
    EXPECT_EQ(TimerPeriod(timer), 0);
    EXPECT_TRUE(first.Quiet(30));
    // Its handles are gone: a second stop must not hand them to the system again.
    EXPECT_TRUE(timer.Stop());
    EXPECT_TRUE(timer.Stop());
}

namespace {
struct SelfStop {
    PeriodicTimer timer;
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    std::atomic<ULONGLONG> stopTook{0};
    std::atomic<BOOL> stopResult{TRUE};
    std::atomic<DWORD> stopError{0};
    UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};
SelfStop selfStop;

void CALLBACK StopFromInside(void* p, BOOLEAN) {
    auto* s = static_cast<SelfStop*>(p);
    if (s->calls++ > 0) return;
    const ULONGLONG start = GetTickCount64();
    bool result = s->timer.Stop();
    s->stopError = GetLastError();
    s->stopTook = GetTickCount64() - start;
    s->stopResult = result;
    Sleep(50);  // the rest of this call still runs
    s->finished = 1;
    SetEvent(s->done.get());
}
}  // namespace

TEST_F(PeriodicTimerTest, StopFromInsideTheCallbackReturnsAtOnceAndEndsTheCalls) {
    // A period long enough that no second call is due before the first, however late a busy
    // machine runs it, has stopped the timer.
    ASSERT_TRUE(selfStop.timer.Start(&StopFromInside, 3000, &selfStop));
    // A stop that waited for the running call would never return here.
    ASSERT_EQ(WaitForSingleObject(selfStop.done.get(), 3000), WAIT_OBJECT_0);
    EXPECT_LT(selfStop.stopTook.load(), 1000u);
    // The call was still running, so the system reports the deletion as pending.
    EXPECT_FALSE(selfStop.stopResult.load());
    EXPECT_EQ(selfStop.stopError.load(), DWORD(ERROR_IO_PENDING));
    EXPECT_EQ(selfStop.finished.load(), 1);
    EXPECT_EQ(TimerPeriod(selfStop.timer), 0);
    ASSERT_TRUE(PeriodsPass(3000, 1));
    EXPECT_EQ(selfStop.calls.load(), 1);
    EXPECT_TRUE(selfStop.timer.Stop());
}

TEST_F(PeriodicTimerTest, SetPeriodRules) {
    PeriodicTimer timer;
    int token = 0;
    // Periods long against the waits below, so a call at once never passes for a periodic one.
    ASSERT_TRUE(timer.Start(&RecordFirst, 10000, &token));
    ASSERT_TRUE(first.WaitCall(5000));

    // The same period changes nothing: no extra call. One would have been handed to the pool
    // at once, before the calls of a fresh timer that start after it.
    EXPECT_TRUE(SetTimerPeriod(timer, 10000));
    EXPECT_EQ(TimerPeriod(timer), 10000);
    ASSERT_TRUE(PeriodsPass(50, 5));
    EXPECT_EQ(first.calls.load(), 1);

    // A new period on a running timer: the next call comes at once.
    const ULONGLONG changed = GetTickCount64();
    EXPECT_TRUE(SetTimerPeriod(timer, 5000));
    EXPECT_EQ(TimerPeriod(timer), 5000);
    ASSERT_TRUE(first.WaitCall(2500));
    EXPECT_LT(GetTickCount64() - changed, 2500u) << "at once, not after the 5000 ms period";
    EXPECT_EQ(first.parameter.load(), &token);

    // A fast period, then 0 stops it.
    EXPECT_TRUE(SetTimerPeriod(timer, 20));
    ASSERT_TRUE(first.WaitCall(2000));
    ASSERT_TRUE(first.WaitCall(2000));
    SetTimerPeriod(timer, 0);  // the result is Stop's: false while a call still runs
    EXPECT_EQ(TimerPeriod(timer), 0);
    EXPECT_TRUE(first.Quiet(20));
    EXPECT_TRUE(SetTimerPeriod(timer, 0));

    // Stopped with a callback known: starts again, without the old parameter.
    const int before = first.calls;
    EXPECT_TRUE(SetTimerPeriod(timer, 25));
    EXPECT_EQ(TimerPeriod(timer), 25);
    // A call of the stopped period that was under way may have signalled after `before` was
    // read: wait for two calls counted from it, not for two signals.
    for (int signals = 0; signals < 10 && first.calls - before < 2; ++signals) first.WaitCall(2000);
    EXPECT_GE(first.calls - before, 2);
    EXPECT_EQ(first.parameter.load(), nullptr);

    // Negative periods are refused and change nothing.
    EXPECT_FALSE(SetTimerPeriod(timer, -5));
    EXPECT_EQ(TimerPeriod(timer), 25);
    timer.Stop();
}

TEST_F(PeriodicTimerTest, NeverStartedOrRefusedTimerStaysIdle) {
    PeriodicTimer timer;
    EXPECT_FALSE(SetTimerPeriod(timer, 100));  // no callback to run
    EXPECT_EQ(TimerPeriod(timer), 0);
    EXPECT_TRUE(SetTimerPeriod(timer, 0));
    EXPECT_FALSE(timer.Start(&RecordFirst, -1));
    EXPECT_EQ(TimerPeriod(timer), 0);
    EXPECT_FALSE(SetTimerPeriod(timer, 100));  // the refused start stored nothing
    // A timer started all the same would have called at once, and again a period later.
    ASSERT_TRUE(PeriodsPass(100, 1));
    EXPECT_EQ(first.calls.load(), 0);
}

TEST_F(PeriodicTimerTest, DestructionStopsARunningTimer) {
    {
        PeriodicTimer timer;
        ASSERT_TRUE(timer.Start(&RecordFirst, 20));
        ASSERT_TRUE(first.WaitCall(2000));
    }
    EXPECT_TRUE(first.Quiet(20));
}

TEST_F(PeriodicTimerTest, WatchdogTimerIsOneIdleInstance) {
    EXPECT_EQ(&WatchdogTimer(), &WatchdogTimer());
    EXPECT_EQ(TimerPeriod(WatchdogTimer()), 0);
    EXPECT_TRUE(WatchdogTimer().Stop());
}
