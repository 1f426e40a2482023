#pragma once
// A slim reader/writer lock held until the returned guard goes.
#include <windows.h>

#include "base/ScopeExit.h"

[[nodiscard]] inline auto HoldExclusive(SRWLOCK& lock) {
    AcquireSRWLockExclusive(&lock);
    return ScopeExit([&lock] { ReleaseSRWLockExclusive(&lock); });
}

[[nodiscard]] inline auto HoldShared(SRWLOCK& lock) {
    AcquireSRWLockShared(&lock);
    return ScopeExit([&lock] { ReleaseSRWLockShared(&lock); });
}
