#pragma once
// What the service code needs of the main window. The application supplies these; each is
// safe to call from any thread and does nothing while there is no main window.

// Recomputes every action control from the service state (one pass, one unit).
void RefreshControls();
// Disables every action control while a start or stop sequence runs.
void LockControls();
// The watchdog disables the console button of a service it finds dead.
void DisableConsoleButton(int serviceIndex);
