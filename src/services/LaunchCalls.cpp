#include "services/LaunchCalls.h"

BOOL PutIntoJob(HANDLE job, HANDLE process) { return AssignProcessToJobObject(job, process); }

DWORD LetThreadRun(HANDLE thread) { return ResumeThread(thread); }

std::wstring SharedWindowsFolder() {
    wchar_t folder[MAX_PATH + 1];
    UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    return n > 0 && n <= MAX_PATH ? std::wstring(folder, n) : std::wstring();
}
