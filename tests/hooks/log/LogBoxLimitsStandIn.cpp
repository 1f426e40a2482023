// Links in place of src/log/LogBoxLimits.cpp.
#include "log/Log.h"
#include "log/LogBoxLimits.h"
#include "log/LogTestHooks.h"

namespace {
int maxLines = LogBoxMaxLines;
int trimLines = LogBoxTrimLines;
}  // namespace

void SetLogBoxLimits(int maxLineCount, int trimLineCount) {
    maxLines = maxLineCount > 0 ? maxLineCount : LogBoxMaxLines;
    // The trim count must be positive and no more than the max just chosen, or it falls back to
    // LogBoxTrimLines; (50, 80) keeps that default.
    trimLines = trimLineCount > 0 && trimLineCount <= maxLines ? trimLineCount : LogBoxTrimLines;
}

int LogBoxMaxLineCount() { return maxLines; }

int LogBoxTrimLineCount() { return trimLines; }
