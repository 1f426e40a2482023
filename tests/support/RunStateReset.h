#pragma once
// The tests' way back to the state of a fresh process between cases.

// Empty slots, nothing running, no exit begun, no watchdog look asked for and no failed restart
// remembered, no job notice given. Only while no sequence, launch, stop or watchdog look runs.
void ResetRunState();
