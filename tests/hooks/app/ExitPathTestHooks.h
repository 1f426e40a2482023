#pragma once
// The exit path's seam for tests (app/ExitWorkWait, linked in the program's place).

// How long the exit waits for the work under way before it stops the services; 0 for the real
// 20 s. UI thread, while no exit runs.
void SetExitWorkWaitForTests(int timeoutMs);
