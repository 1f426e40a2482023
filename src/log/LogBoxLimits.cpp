/*
 * Hands the appends the log box's limits, LogBoxMaxLines and LogBoxTrimLines.
 */
#include "log/LogBoxLimits.h"

#include "log/Log.h"

int LogBoxMaxLineCount() { return LogBoxMaxLines; }

int LogBoxTrimLineCount() { return LogBoxTrimLines; }
