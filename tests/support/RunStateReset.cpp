/*
 * Puts every service slot and the current run back to a fresh process's values, and lets tests
 * read the watchdog's counters, which the reset leaves as they are.
 */
#include "support/RunStateReset.h"

#include "services/RunState.h"
#include "services/ServiceState.h"

void ResetRunState() {
    for (int index = 0; index < ServiceCount; ++index) {
        ServiceSlot& s = Slot(index);
        s.ProcessId = 0;
        s.CreationTime = 0;
        s.ConsoleWindow = nullptr;
        s.PathValid = 0;
        s.RestartCount = 0;
        s.LaunchedAt = 0;
        s.Watch.Stop();
    }
    RunState& run = CurrentRun();
    run.EndPending = false;
    for (auto& at : run.FailedEndRestartAt) at = 0;
    for (auto& ended : run.RealRunEnded) ended = false;
    run.ServicesRunning = 0;
    run.Exiting = 0;
    run.OutsideJobNoticeGiven = false;
    // Leaves the exit signal unsignalled, so that a wait on it in the next case does not end at
    // once.
    ResetEvent(run.ExitSignal.get());
}

uint64_t WatchdogEndsTakenIn() { return CurrentRun().EndsTakenIn.load(); }
uint64_t WatchdogEndsLeftToTicks() { return CurrentRun().EndsLeftToTicks.load(); }
uint64_t WatchdogLooksDone() { return CurrentRun().LooksDone.load(); }
