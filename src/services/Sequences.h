#pragma once
#include <cstdint>

// The start and stop sequences of the services, in the orders of ServiceTable.h.

// The requests start a worker thread and return at once.
void RequestStart();
void RequestStop();
void StartServices();
// In the stop order, each given its keys and the full grace time before the next.
void StopServices();
// The same lines for the end of the session: all get their keys at once and the stop is over
// as soon as all have ended, after the grace time at most.
void StopServicesSideBySide();
// How many stop sequences have run to their end in this process.
uint64_t StopSequencesDone();
bool StartOneService(int serviceIndex);

// The sequences run only while open: the main window opens them once it is created, and the
// exit path closes them after its own stop, so no late request starts or stops anything. Their
// locks live as long as the process.
void OpenSequences();
void CloseSequences();
// A watchdog restart holds the start lock, so it never runs beside a start sequence. False
// while a start sequence holds it, or while the sequences are closed.
bool TryEnterStartLock();
void LeaveStartLock();
