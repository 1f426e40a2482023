#pragma once
// Every thread that may start or stop a service registers its work: the start-up worker, the
// start and stop workers and the watchdog's ticks. The exit path first forbids new work, then
// waits for the work under way, and only then stops the services, so nothing can start a
// service behind its back.
#include <windows.h>

// Begins a piece of work; false once the exit has begun, and then nothing may be done. A piece
// begun is ended by EndServiceWork (a ScopeExit made right after the begin).
bool BeginServiceWork();
void EndServiceWork();

// Hands the piece of work begun on the calling thread to a new thread that runs routine and
// ends the work. The thread's handle is closed at once. False when no work could begin.
bool StartServiceWorker(LPTHREAD_START_ROUTINE routine);

// Sets Exiting and signals ExitEvent: waits of starting services end early, no work begins.
void BeginExit();
HANDLE ExitEvent();
// Waits, dispatching messages, until no work is under way; false when the time ran out.
bool WaitForServiceWork(int timeoutMs);
