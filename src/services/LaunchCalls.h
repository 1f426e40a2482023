#pragma once
// The system calls of a launch that tests answer otherwise: putting the new service into its job,
// letting its first thread run, and the Windows folder the search for py looks in. A file of their
// own, so that the in-process tests can link theirs in its place.
#include <windows.h>

#include <string>

// AssignProcessToJobObject.
BOOL PutIntoJob(HANDLE job, HANDLE process);
// ResumeThread.
DWORD LetThreadRun(HANDLE thread);
// GetSystemWindowsDirectoryW, the shared Windows folder; empty when the call fails.
std::wstring SharedWindowsFolder();
