#pragma once
// The pause between two attempts at an INI that another program holds. A file of its own, so that
// the in-process tests can link one in its place that lets them act between the attempts.
#include <cstdint>

// After refusedAttempts refused attempts, before the next: waits pauseMs. A save runs on the UI
// thread, which keeps answering meanwhile.
void PauseBeforeIniRetry(int refusedAttempts, int32_t pauseMs);
