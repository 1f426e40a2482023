#pragma once
// The state of a run of the services, in one place: what the start and stop sequences, the
// watchdog, the service work and the exit share. Each service's own state is its ServiceSlot
// (ServiceState.h). Flags one thread writes and others read are atomics.
//
// Lock order, the program's whole: the start lock, then the stop lock (a failed start stops under
// its start lock); under either, the console attach lock (ConsoleControl.cpp) and a process
// watch's own lock (ProcessWatch.h) may be taken, never the other way round. Neither sequence
// lock is asked for again by the thread that holds it. The settings take the INI's file lock,
// then the config lock (config/AppConfig.cpp), and never a lock of this file under them.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/UniqueHandle.h"
#include "services/ServiceTable.h"

// A start or stop sequence's lock. Slim locks are not re-entrant, and a thread asking for the
// lock it holds is a fault of the program, ended at once rather than left to hang.
class SequenceLock {
public:
    SequenceLock() = default;
    // Never released: a worker may still be waiting on it when the exit path is done with it.
    ~SequenceLock() = default;
    SequenceLock(const SequenceLock&) = delete;
    SequenceLock& operator=(const SequenceLock&) = delete;

    bool TryEnter();
    // On the UI thread the wait dispatches messages: the holder may be waiting for it to append a
    // line.
    void Enter();
    void Leave();

private:
    void RefuseReentry() const;

    SRWLOCK lock_ = SRWLOCK_INIT;
    std::atomic<DWORD> owner_{0};
};

struct RunState {
    RunState();
    RunState(const RunState&) = delete;
    RunState& operator=(const RunState&) = delete;

    // The services are meant to run and the watchdog acts.
    std::atomic<int32_t> ServicesRunning{0};
    // Set once, when the exit path begins; never cleared.
    std::atomic<int32_t> Exiting{0};

    // Pieces of service work under way (ServiceWork.h), and the exit's signal to them: manual
    // reset, set with Exiting.
    std::atomic<int32_t> ActiveWork{0};
    const UniqueHandle ExitSignal;

    // The watchdog's looks (Watchdog.cpp): one at a time, and a stop sequence waits for it.
    std::atomic<bool> Looking{false};
    // A watched process ended and no look has begun since.
    std::atomic<bool> EndPending{false};
    // The watched process of the service ended after a real run and no look has acted on it yet.
    std::atomic<bool> RealRunEnded[ServiceCount] = {};
    // When a restart that an end brought failed (0: none): the ticks retry it in their own rhythm.
    std::atomic<uint64_t> FailedEndRestartAt[ServiceCount] = {};
    // Counts of the looks that are over, of those that took in an end (ends that came together
    // count once), and of ends that came too soon after their launch and were left to the ticks.
    // Only ever rising: whoever waits for a look to happen waits for one of these to move.
    std::atomic<uint64_t> LooksDone{0};
    std::atomic<uint64_t> EndsTakenIn{0};
    std::atomic<uint64_t> EndsLeftToTicks{0};

    // Between OpenSequences and CloseSequences the sequences run; outside, they do nothing.
    std::atomic<bool> SequencesOpen{false};
    SequenceLock StartLock;
    SequenceLock StopLock;

    // The user was told that the system would not put a service into its job.
    std::atomic<bool> OutsideJobNoticeGiven{false};
};

// The one run state of the process.
RunState& CurrentRun();

// The flags under the names the whole program uses.
extern std::atomic<int32_t>& ServicesRunning;
extern std::atomic<int32_t>& Exiting;
