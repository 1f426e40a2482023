// Links in place of src/log/DayFileWrite.cpp.
#include <algorithm>
#include <atomic>

#include "log/DayFileWrite.h"
#include "log/LogTestHooks.h"

namespace {
std::atomic<LogHistoryWriteHook> writeHook{nullptr};
}

void SetLogHistoryWriteHookForTests(LogHistoryWriteHook hook) { writeHook = hook; }

BOOL WriteDayFile(HANDLE file, const char* bytes, DWORD size, DWORD* written) {
    DWORD attempt = size;
    // The hook can only shorten a write: an answer above size is clamped, so 100 bytes given and
    // 500 answered writes all 100.
    if (LogHistoryWriteHook hook = writeHook.load()) attempt = std::min(hook(bytes, size), size);
    return WriteFile(file, bytes, attempt, written, nullptr);
}
