#pragma once
// Seams of the log for tests; included by tests only.

// Other limits of the log box than LogBoxMaxLines and LogBoxTrimLines; 0 puts back the constants.
void SetLogBoxLimits(int maxLines, int trimLines);
