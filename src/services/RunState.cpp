/*
 * Holds the process's single run state and the sequence lock. The lock keeps its holder's thread
 * id, so a re-entry aborts instead of deadlocking.
 */
#include "services/RunState.h"

#include <cstdlib>

#include "timing/PumpingWait.h"
#include "ui/UiThread.h"

namespace {
RunState run;
}  // namespace

// Bound to members of an object of static storage: constant initialisation, usable before any
// dynamic initialiser runs.
std::atomic<int32_t>& ServicesRunning = run.ServicesRunning;
std::atomic<int32_t>& Exiting = run.Exiting;

RunState::RunState() : ExitSignal(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

RunState& CurrentRun() { return run; }

bool SequenceLock::TryEnter() {
    // Checked before trying: a holder's own try would just fail, and Enter would then wait on
    // itself forever.
    RefuseReentry();
    if (!TryAcquireSRWLockExclusive(&lock_)) return false;
    owner_ = GetCurrentThreadId();
    return true;
}

void SequenceLock::Enter() {
    if (TryEnter()) return;
    if (IsUiThread()) {
        PumpingWaitUntil([this] { return TryEnter(); }, -1, 5);
    } else {
        AcquireSRWLockExclusive(&lock_);
        owner_ = GetCurrentThreadId();
    }
}

void SequenceLock::Leave() {
    // Cleared before the release, because afterwards a new holder's id could already be there.
    owner_ = 0;
    ReleaseSRWLockExclusive(&lock_);
}

void SequenceLock::RefuseReentry() const {
    if (owner_.load() != GetCurrentThreadId()) return;
    OutputDebugStringW(L"VelmoBotRun: a sequence lock was asked for by the thread that holds it.\n");
    std::abort();
}
