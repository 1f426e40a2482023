// Links in place of src/app/ExitWorkWait.cpp.
#include "app/ExitPathTestHooks.h"
#include "app/ExitWorkWait.h"

namespace {
constexpr int kRealWaitMs = 20000;
int waitMs = kRealWaitMs;
}  // namespace

// Zero or a negative value restores the real 20000 ms, which ExitWorkWaitMs then returns.
void SetExitWorkWaitForTests(int timeoutMs) { waitMs = timeoutMs > 0 ? timeoutMs : kRealWaitMs; }

int ExitWorkWaitMs() { return waitMs; }
