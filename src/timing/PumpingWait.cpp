#include "timing/PumpingWait.h"

#include <windows.h>

#include <cstdint>

#include "base/UniqueHandle.h"
#include "timing/PumpingWaitTime.h"

namespace {
// Dispatches what is pending, but leaves WM_QUIT (and whatever follows it) for the main loop.
void DispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
        if (msg.message == WM_QUIT) {
            // Only possible if the queue changed between the two looks; put it back.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

DWORD TimeoutUntil(ULONGLONG deadline, ULONGLONG slack) {
    ULONGLONG now = GetTickCount64();
    ULONGLONG left = deadline > now ? deadline - now : 0;
    left += slack;
    return left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
}
}  // namespace

void PumpingWait(int32_t milliseconds) { SpendPumpingWait(milliseconds, nullptr); }

bool PumpingWaitUnless(HANDLE abort, int32_t milliseconds) { return SpendPumpingWait(milliseconds, abort); }

bool PumpingWaitUntil(const std::function<bool()>& done, int32_t limitMs, int32_t stepMs) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(limitMs > 0 ? limitMs : 0);
    for (;;) {
        if (done()) return true;
        if (limitMs >= 0 && GetTickCount64() >= deadline) return false;
        SpendPumpingWait(stepMs, nullptr);
    }
}

bool PumpingWaitFor(HANDLE object, int32_t limitMs) { return SpendPumpingWaitOn(object, limitMs); }

bool WaitPumpingForObject(HANDLE object, int32_t limitMs) {
    const auto signalled = [object] { return WaitForSingleObject(object, 0) != WAIT_TIMEOUT; };
    if (signalled()) return true;
    return !WaitPumping(limitMs, object) || signalled();
}

bool WaitPumping(int32_t ms, HANDLE abort) {
    if (ms < 0) ms = 0;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(ms);

    // The kernel timer ends the wait. A deadline on the tick count backs it up, so a timer that
    // cannot be created or armed, or a failing wait, still ends the call after about the time.
    UniqueHandle timer(CreateWaitableTimerW(nullptr, FALSE, nullptr));
    bool armed = false;
    if (timer) {
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;  // relative, 100 ns units; 0 is a time long past
        armed = SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE) != FALSE;
    }
    if (!armed) timer.reset();

    for (;;) {
        HANDLE handles[2];
        DWORD count = 0;
        if (armed) handles[count++] = timer.get();
        const DWORD abortIndex = count;
        if (abort) handles[count++] = abort;
        // With the timer armed the timeout is only a late backstop, so the thread never polls.
        DWORD timeout = TimeoutUntil(deadline, armed ? 250 : 0);
        DWORD r = MsgWaitForMultipleObjects(count, count ? handles : nullptr, FALSE, timeout, QS_ALLINPUT);
        if (abort && r == WAIT_OBJECT_0 + abortIndex) return false;
        if (armed && r == WAIT_OBJECT_0) break;
        if (r == WAIT_FAILED) {
            if (!armed) Sleep(10);  // not even a plain wait works: step slowly, still dispatching
            armed = false;
            timer.reset();
        }
        if ((r == WAIT_TIMEOUT || !armed) && GetTickCount64() >= deadline) break;
        DispatchPending();
    }
    return true;
}
