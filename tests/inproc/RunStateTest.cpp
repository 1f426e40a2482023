/*
 * Checks that one call to ResetRunState returns every piece of per-run state to how a fresh
 * process has it: the service slots, the per-run records, the running and exiting flags, the exit
 * event and the one-time outside-job notice. DirtyRunState first sets each piece as a run would,
 * and the test confirms the dirt took effect before it resets.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "services/RunState.h"
#include "services/ServiceState.h"
#include "services/ServiceWork.h"
#include "support/RunStateReset.h"

namespace {

// Everything a run leaves behind that the next case must not inherit, set as a run would.
void DirtyRunState() {
    for (int index = 0; index < ServiceCount; ++index) {
        ServiceSlot& slot = Slot(index);
        slot.ProcessId = 4242;
        slot.CreationTime = 7;
        slot.ConsoleWindow = GetDesktopWindow();
        slot.PathValid = 1;
        slot.RestartCount = 3;
        slot.LaunchedAt = 99;
        CurrentRun().RealRunEnded[index] = true;
        CurrentRun().FailedEndRestartAt[index] = 1234;
    }
    ServicesRunning = 1;
    CurrentRun().EndPending = true;
    // Taking the notice marks it as already given; after the reset it must be due again.
    TakeOutsideJobNotice();
    // Beginning the exit makes BeginServiceWork refuse and touches the exit event; the reset must
    // clear both.
    BeginExit();
}

}  // namespace

TEST(RunState, OneResetGivesEveryPartBackAsAFreshProcessHasIt) {
    DirtyRunState();
    ASSERT_FALSE(BeginServiceWork()) << "the exit has begun";
    ASSERT_FALSE(TakeOutsideJobNotice()) << "the notice was taken";

    ResetRunState();

    EXPECT_EQ(ServicesRunning.load(), 0);
    EXPECT_EQ(Exiting.load(), 0);
    EXPECT_EQ(WaitForSingleObject(ExitEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the exit event is clear";
    EXPECT_FALSE(CurrentRun().EndPending.load());
    for (int index = 0; index < ServiceCount; ++index) {
        SCOPED_TRACE(ServiceName(index));
        const ServiceSlot& slot = Slot(index);
        EXPECT_EQ(slot.ProcessId.load(), 0u);
        EXPECT_EQ(slot.CreationTime.load(), 0u);
        EXPECT_EQ(slot.ConsoleWindow.load(), nullptr);
        EXPECT_EQ(slot.PathValid.load(), 0);
        EXPECT_EQ(slot.RestartCount.load(), 0);
        EXPECT_EQ(slot.LaunchedAt.load(), 0u);
        EXPECT_FALSE(CurrentRun().RealRunEnded[index].load());
        EXPECT_EQ(CurrentRun().FailedEndRestartAt[index].load(), 0u);
    }
    EXPECT_TRUE(TakeOutsideJobNotice()) << "the notice is due again";
    ASSERT_TRUE(BeginServiceWork()) << "work may begin again";
    EndServiceWork();
    // A second reset, so the BeginServiceWork and EndServiceWork pair leaves nothing behind for
    // the next test.
    ResetRunState();
}
