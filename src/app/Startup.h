#pragma once
// The one-shot start-up worker: banner, settings, optional auto-start.
void StartStartupWorker();
