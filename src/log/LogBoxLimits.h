#pragma once
// The log box's limits as the appends read them: LogBoxMaxLines and LogBoxTrimLines. A file of
// their own, so that the in-process tests can link smaller ones in its place.

int LogBoxMaxLineCount();
int LogBoxTrimLineCount();
