#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "services/ControlHooks.h"

namespace {

std::atomic<int> refreshes{0};
std::atomic<int> locks{0};
std::atomic<int> disabled{-1};  // the service index of the last call
std::atomic<DWORD> thread{0};   // where the last hook ran

void CountRefresh() {
    ++refreshes;
    thread = GetCurrentThreadId();
}
void CountLock() {
    ++locks;
    thread = GetCurrentThreadId();
}
void RecordDisable(int serviceIndex) {
    disabled = serviceIndex;
    thread = GetCurrentThreadId();
}

const ControlHooks counting{CountRefresh, CountLock, RecordDisable};

class ControlHooksTest : public testing::Test {
protected:
    void SetUp() override {
        SetControlHooks(nullptr);
        refreshes = 0;
        locks = 0;
        disabled = -1;
        thread = 0;
    }
    void TearDown() override { SetControlHooks(nullptr); }
};

}  // namespace

TEST_F(ControlHooksTest, NothingHappensWhileNoneAreRegistered) {
    // Before any registration, and after the registered ones are taken back.
    for (bool registeredBefore : {false, true}) {
        if (registeredBefore) {
            SetControlHooks(&counting);
            SetControlHooks(nullptr);
        }
        RefreshControls();
        LockControls();
        DisableConsoleButton(1);
        EXPECT_EQ(refreshes, 0);
        EXPECT_EQ(locks, 0);
        EXPECT_EQ(disabled, -1);
    }
}

TEST_F(ControlHooksTest, EachCallReachesItsHookOnTheCallingThread) {
    SetControlHooks(&counting);
    RefreshControls();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(locks, 0);
    LockControls();
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(disabled, -1);
    DisableConsoleButton(1);
    EXPECT_EQ(disabled, 1);
    DisableConsoleButton(0);
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(thread, GetCurrentThreadId());

    // The hooks themselves hand their work to the UI thread; the calls only pass them on.
    DWORD worker = 0;
    std::thread([&] {
        worker = GetCurrentThreadId();
        RefreshControls();
    }).join();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(thread, worker);
}

TEST_F(ControlHooksTest, AHookLeftOutIsSkipped) {
    static const ControlHooks refreshOnly{CountRefresh, nullptr, nullptr};
    SetControlHooks(&refreshOnly);
    LockControls();
    DisableConsoleButton(1);
    RefreshControls();
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(disabled, -1);
    EXPECT_EQ(refreshes, 1);
}
