#pragma once
// What new settings change in the running program.

// Recomputes PathValid of both services and CloudSet, refreshes the controls, logs the update.
void ApplySettings();
