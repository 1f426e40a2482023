// Links in place of src/log/LogClock.cpp.
#include <atomic>

#include "log/Log.h"
#include "log/LogTestHooks.h"

namespace {
std::atomic<void (*)(SYSTEMTIME*)> logClock{nullptr};
}

void SetLogClockForTests(void (*now)(SYSTEMTIME*)) { logClock = now; }

SYSTEMTIME LogLocalTime() {
    SYSTEMTIME now;
    // The clock pointer is loaded once per call; null falls back to the real local time.
    if (auto fake = logClock.load()) {
        fake(&now);
    } else {
        GetLocalTime(&now);
    }
    return now;
}
