#pragma once
// Ending a process through ntdll's native job calls, where TerminateProcess is refused.
#include <windows.h>

// Ends the process through a job of its own, or directly when the job calls fail. process needs
// PROCESS_SET_QUOTA and PROCESS_TERMINATE access. True when either reported success.
bool KillProcessViaJob(HANDLE process, LONG exitStatus);
