#pragma once
// The start and stop sequences of both services.

// The requests start a worker thread and return at once.
void RequestStart();
void RequestStop();
void StartServices();
void StopServices();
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
