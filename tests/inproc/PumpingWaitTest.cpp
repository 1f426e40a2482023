/*
 * Tests PumpingWait and its variants. They wait for a time while still answering messages sent
 * from other threads and dispatching messages posted to the waiting thread. A Listener window on
 * the test thread notes when each of its messages is handled, so a test can tell whether that
 * happened before or after the wait ended. In one test a second thread waits on an event that is
 * set from inside dispatch, so it posts and sends only once the wait is under way. Other tests
 * check that a WM_QUIT stays queued for the caller and that the wait blocks instead of polling. A
 * hook installed with SetPumpingWaitHookForTests takes the place of each real wait and receives
 * its milliseconds, so long and stepped waits can be checked quickly; it is process-wide and each
 * test clears it with nullptr afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "base/UniqueHandle.h"
#include "timing/PumpingWait.h"
#include "timing/PumpingWaitTestHooks.h"

namespace {
// GetTickCount64 is 64-bit, so this subtraction does not wrap the way it could with the 32-bit
// tick count.
ULONGLONG Since(ULONGLONG start) { return GetTickCount64() - start; }

// CPU time of the calling thread, in ms.
ULONGLONG ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    // FILETIME counts 100-nanosecond units, so dividing by 10000 gives milliseconds: 2,500,000
    // units of kernel plus user time come to 250 ms.
    auto ticks = [](FILETIME f) { return (ULONGLONG(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;
}

// A window of the waiting thread that notes when its messages arrive.
struct Listener {
    // Static so that Proc, which has no object, can write them. The constructor zeroes them, so
    // each test that builds a Listener starts its counts from nothing.
    static inline std::atomic<ULONGLONG> sentAt{0};
    static inline std::atomic<ULONGLONG> postedAt{0};
    static inline std::atomic<int> posted{0};
    // The caller thread blocks on this event. Because the event is set only from dispatch, that
    // thread's post and send reach the window while the wait is pumping, not before the wait has
    // begun.
    static inline HANDLE dispatching = nullptr;  // set when WM_APP + 2 is dispatched
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_APP) {
            sentAt = GetTickCount64();
            // This reply goes back through SendMessageW to the other thread, and the test checks
            // for 42 to show that the sent message really ran through Proc.
            return 42;
        }
        if (msg == WM_APP + 1) {
            postedAt = GetTickCount64();
            posted++;
            return 0;
        }
        if (msg == WM_APP + 2) {
            SetEvent(dispatching);
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    }
    Listener() {
        sentAt = 0;
        postedAt = 0;
        posted = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VelmoTestWaitListener";
        // In a later test this registration fails because the class already exists.
        // CreateWindowExW then uses the class that is already registered, which has the same Proc.
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~Listener() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// Only WM_QUIT is removed, so any other queued messages stay queued. When no quit is queued it
// returns false and leaves *code untouched.
bool TakeQuit(WPARAM* code) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
    *code = msg.wParam;
    return true;
}
}  // namespace

TEST(PumpingWait, NothingToWaitReturnsAtOnce) {
    // A duration of zero or below, down to the smallest int32, counts as nothing to wait for and
    // must return at once.
    for (int32_t ms : {0, -5, INT32_MIN}) {
        SCOPED_TRACE(testing::Message() << ms << " ms");
        ULONGLONG start = GetTickCount64();
        PumpingWait(ms);
        EXPECT_LT(Since(start), 1000u);
    }
}

TEST(PumpingWait, AnswersOtherThreadsAndDispatchesWhileWaiting) {
    Listener window;
    UniqueHandle dispatching(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    Listener::dispatching = dispatching.get();
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> called{false};
    // The other thread posts and sends once the wait has begun dispatching, and the wait lasts
    // long enough for a busy machine to run that thread meanwhile.
    std::thread caller([&] {
        WaitForSingleObject(dispatching.get(), 30000);
        PostMessageW(window.hwnd, WM_APP + 1, 0, 0);
        answer = SendMessageW(window.hwnd, WM_APP, 0, 0);
        called = true;
    });
    // Posted before the wait, so the first dispatch inside PumpingWait sets the event that
    // releases the caller thread.
    PostMessageW(window.hwnd, WM_APP + 2, 0, 0);
    const ULONGLONG start = GetTickCount64();
    PumpingWait(2000);
    const ULONGLONG end = GetTickCount64();
    // A message sent too late for the wait is still answered here (without the code under
    // test), so the thread can end.
    for (const ULONGLONG until = GetTickCount64() + 30000; !called && GetTickCount64() < until;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    ASSERT_TRUE(called.load());
    caller.join();

    // 1995 leaves 5 ms for tick granularity below the 2000 asked for; the upper bound leaves room
    // for a loaded machine.
    EXPECT_GE(end - start, 1995u);
    EXPECT_LT(end - start, 5 * 2000u);
    EXPECT_EQ(answer.load(), 42);
    ASSERT_NE(Listener::sentAt.load(), 0u);
    EXPECT_LT(Listener::sentAt.load(), end) << "the sent message was answered during the wait, not after it";
    EXPECT_EQ(Listener::posted.load(), 1);
    EXPECT_LT(Listener::postedAt.load(), end) << "the posted message was dispatched during the wait";
}

TEST(PumpingWait, OneThousandMillisecondsLastAboutThat) {
    const ULONGLONG start = GetTickCount64();
    PumpingWait(1000);
    EXPECT_GE(Since(start), 995u);
    EXPECT_LT(Since(start), 5000u);
}

TEST(PumpingWait, QuitPostedBeforeStaysQueuedAndTheWaitDoesNotSpin) {
    Listener window;
    PostMessageW(window.hwnd, WM_APP + 1, 0, 0);
    // Both the post and the quit are queued before the wait. The wait must dispatch the earlier
    // post but leave the quit queued for TakeQuit to find afterwards.
    PostQuitMessage(7);
    const ULONGLONG cpuStart = ThreadCpuMs();
    const ULONGLONG start = GetTickCount64();
    PumpingWait(300);
    const ULONGLONG took = Since(start);
    const ULONGLONG cpu = ThreadCpuMs() - cpuStart;
    WPARAM code = 0;
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 7u);
    EXPECT_EQ(Listener::posted.load(), 1) << "messages before the quit are still dispatched";
    EXPECT_GE(took, 295u);
    EXPECT_LT(took, 10 * 300u);
    // A thread that peeked in a loop for 300 ms would burn close to that much CPU. Staying under
    // 100 ms shows the thread was blocked for most of the wait.
    EXPECT_LT(cpu, 100u) << "the wait polled the queue";
}

TEST(PumpingWait, QuitPostedDuringTheWaitStaysQueued) {
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] {
        Sleep(80);
        // A thread message with no window arrives 80 ms into the 300 ms wait. The wait still runs
        // its full time and leaves the quit queued.
        PostThreadMessageW(self, WM_QUIT, 9, 0);
    });
    const ULONGLONG start = GetTickCount64();
    PumpingWait(300);
    const ULONGLONG took = Since(start);
    poster.join();
    WPARAM code = 0;
    ASSERT_TRUE(TakeQuit(&code));
    EXPECT_EQ(code, 9u);
    EXPECT_GE(took, 295u);
    EXPECT_LT(took, 10 * 300u);
}

namespace {
// -1 means no hooked wait has been recorded yet; the later hook tests reset both values before
// they install a hook.
std::atomic<int32_t> hookedMs{-1};
std::atomic<int> hookCalls{0};
void RecordWait(int32_t ms) {
    hookedMs = ms;
    hookCalls++;
}
}  // namespace

TEST(PumpingWait, TestHookTakesTheWaitsMilliseconds) {
    SetPumpingWaitHookForTests(&RecordWait);
    ULONGLONG start = GetTickCount64();
    // With the hook set, each wait calls RecordWait instead of waiting, so both calls together
    // take far less than the 9000 ms asked.
    PumpingWait(120000);
    EXPECT_EQ(hookedMs.load(), 120000);
    PumpingWait(9000);
    EXPECT_EQ(hookedMs.load(), 9000);
    EXPECT_LT(Since(start), 5000u) << "far from the 9000 ms asked";
    EXPECT_EQ(hookCalls.load(), 2);

    SetPumpingWaitHookForTests(nullptr);
    start = GetTickCount64();
    PumpingWait(100);
    EXPECT_GE(Since(start), 95u);
    // Once the hook is cleared the wait is real again, and the count stays at the two hooked
    // calls.
    EXPECT_EQ(hookCalls.load(), 2);
}

TEST(PumpingWait, UnlessEndsEarlyWhenAbortIsSignalled) {
    UniqueHandle abortEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ULONGLONG start = GetTickCount64();
    // True means the whole time passed; false means the abort event ended the wait early.
    EXPECT_TRUE(PumpingWaitUnless(abortEvent.get(), 300)) << "not signalled: the full wait";
    EXPECT_GE(Since(start), 295u);

    std::thread signaller([&] {
        Sleep(100);
        SetEvent(abortEvent.get());
    });
    start = GetTickCount64();
    EXPECT_FALSE(PumpingWaitUnless(abortEvent.get(), 5000));
    EXPECT_LT(Since(start), 2500u) << "half the wait at most";
    signaller.join();
    start = GetTickCount64();
    // The event is manual-reset and stays signalled, so this call returns false at once.
    EXPECT_FALSE(PumpingWaitUnless(abortEvent.get(), 5000)) << "already signalled";
    EXPECT_LT(Since(start), 2500u);
}

TEST(PumpingWaitUntil, EndsWhenWhatWasDispatchedMeanwhileMakesItHold) {
    Listener window;
    PostMessageW(window.hwnd, WM_APP + 1, 0, 0);
    // The predicate reads a counter raised by a dispatch that happens inside the wait's steps. The
    // last argument is the step in ms, as the hooked-step test shows.
    EXPECT_TRUE(PumpingWaitUntil([] { return Listener::posted.load() == 1; }, 30000, 10));
}

TEST(PumpingWaitUntil, AsksFirstAndGivesUpOnlyAfterTheLimit) {
    struct Case {
        int32_t limitMs;
        int holdsOnAsk;  // 0: never
        bool result;
    } cases[] = {{0, 1, true}, {300, 1, true}, {0, 0, false}, {300, 0, false}, {-1, 6, true}, {30000, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limitMs << " ms, holds on ask " << c.holdsOnAsk);
        int asks = 0;
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(PumpingWaitUntil([&] { return ++asks == c.holdsOnAsk; }, c.limitMs, 10), c.result);
        if (c.result) {
            EXPECT_EQ(asks, c.holdsOnAsk);
        } else {
            // When the predicate never holds, the time taken reaches the limit, with 5 ms of slack
            // for tick granularity.
            EXPECT_GE(Since(start) + 5, static_cast<ULONGLONG>(c.limitMs));
        }
        if (c.holdsOnAsk == 1) {
            EXPECT_LT(Since(start), 1000u) << "no wait when it already holds";
        }
    }
}

TEST(PumpingWaitUntil, EachStepIsAHookedWait) {
    hookedMs = -1;
    hookCalls = 0;
    SetPumpingWaitHookForTests(&RecordWait);
    int asks = 0;
    // The predicate holds on its fourth ask. The first ask comes before any wait, and each of the
    // three failed asks is followed by one hooked wait of the 7 ms step, which gives three hook
    // calls.
    const bool held = PumpingWaitUntil([&] { return ++asks == 4; }, 120000, 7);
    SetPumpingWaitHookForTests(nullptr);
    EXPECT_TRUE(held);
    EXPECT_EQ(hookCalls.load(), 3);
    EXPECT_EQ(hookedMs.load(), 7);
}

namespace {
// Ends after 100 ms, so its thread handle becomes signalled at that point.
DWORD WINAPI SleepBriefly(void*) {
    Sleep(100);
    return 0;
}
}  // namespace

TEST(PumpingWaitFor, EndsWhenTheObjectIsSignalled) {
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(PumpingWaitFor(event.get(), 300)) << "never signalled";
    EXPECT_GE(Since(start), 295u);

    // A thread's handle is signalled when it ends, as a process's is.
    UniqueHandle thread(CreateThread(nullptr, 0, SleepBriefly, nullptr, 0, nullptr));
    ASSERT_TRUE(thread);
    start = GetTickCount64();
    EXPECT_TRUE(PumpingWaitFor(thread.get(), 60000));
    EXPECT_LT(Since(start), 30000u) << "ended by the thread's end, not by the limit";
    EXPECT_EQ(WaitForSingleObject(thread.get(), 0), WAIT_OBJECT_0);
    start = GetTickCount64();
    EXPECT_TRUE(PumpingWaitFor(thread.get(), 60000)) << "already signalled";
    EXPECT_LT(Since(start), 1000u);
}

namespace {
HANDLE setOnThirdWait = nullptr;
// The third hooked wait signals the event, so the next look at the object after that step finds it
// signalled.
void SetOnThirdWait(int32_t ms) {
    RecordWait(ms);
    if (hookCalls.load() == 3) SetEvent(setOnThirdWait);
}
}  // namespace

TEST(PumpingWaitFor, HookedWaitsGoInStepsThatSeeTheObject) {
    UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    setOnThirdWait = event.get();
    hookedMs = -1;
    hookCalls = 0;
    SetPumpingWaitHookForTests(&SetOnThirdWait);
    // No step is given here, yet the last hooked wait records 10 ms. So when hooked,
    // PumpingWaitFor waits in 10 ms steps and checks the object between them; three steps pass
    // before it sees the event.
    const bool signalled = PumpingWaitFor(event.get(), 120000);
    SetPumpingWaitHookForTests(nullptr);
    EXPECT_TRUE(signalled);
    EXPECT_EQ(hookCalls.load(), 3);
    EXPECT_EQ(hookedMs.load(), 10);
}
