// Links in place of src/services/LaunchCalls.cpp.
#include "services/LaunchCalls.h"
#include "services/ServiceTestHooks.h"

namespace {
JobAssignCall assignCall = nullptr;
ResumeThreadCall resumeCall = nullptr;
std::wstring windowsFolder;
}  // namespace

void SetJobAssignCallForTests(JobAssignCall call) { assignCall = call; }
void SetResumeThreadCallForTests(ResumeThreadCall call) { resumeCall = call; }
void SetWindowsFolderForTests(const std::wstring& folder) { windowsFolder = folder; }

BOOL PutIntoJob(HANDLE job, HANDLE process) { return (assignCall ? assignCall : AssignProcessToJobObject)(job, process); }

DWORD LetThreadRun(HANDLE thread) { return (resumeCall ? resumeCall : ResumeThread)(thread); }

std::wstring SharedWindowsFolder() {
    // A folder set by tests wins; an empty one means the system's.
    if (!windowsFolder.empty()) return windowsFolder;
    wchar_t folder[MAX_PATH + 1];
    UINT n = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    // 0 means failure and anything above MAX_PATH a buffer too small; either gives an empty
    // string.
    return n > 0 && n <= MAX_PATH ? std::wstring(folder, n) : std::wstring();
}
