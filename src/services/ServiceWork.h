#pragma once
// Every thread that may start or stop a service registers its work: the start-up worker, the
// start and stop workers and the watchdog's ticks. The exit path first forbids new work, then
// waits for the work under way, and only then stops the services, so nothing can start a
// service behind its back.
#include <windows.h>

// Begins a piece of work; false once the exit has begun, and then nothing may be done.
bool BeginServiceWork();
void EndServiceWork();

// A piece of work for the length of a scope, when it could begin.
class ServiceWorkScope {
public:
    ServiceWorkScope() : begun_(BeginServiceWork()) {}
    ~ServiceWorkScope() {
        if (begun_) EndServiceWork();
    }
    ServiceWorkScope(const ServiceWorkScope&) = delete;
    ServiceWorkScope& operator=(const ServiceWorkScope&) = delete;
    bool begun() const { return begun_; }

private:
    bool begun_;
};

// Hands the piece of work begun on the calling thread to a new thread that runs routine and
// ends the work. The thread's handle is closed at once. False when no work could begin.
bool StartServiceWorker(LPTHREAD_START_ROUTINE routine);

// Sets Exiting and signals ExitEvent: waits of starting services end early, no work begins.
void BeginExit();
HANDLE ExitEvent();
// Waits, dispatching messages, until no work is under way; false when the time ran out.
bool WaitForServiceWork(int timeoutMs);

// For tests: no exit begun.
void ResetServiceWork();
