#pragma once
// Seams of the exit path for tests; included by tests only.

// How long the exit waits for the work under way before it stops the services; 0 for the real
// 20 s. UI thread, while no exit runs.
void SetExitWorkWaitForTests(int timeoutMs);
