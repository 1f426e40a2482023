#pragma once
// Seams of the log for tests: stand-ins linked in place of the program's LogBoxLimits, LogBoxRtf,
// LogClock and DayFileWrite.
#include <windows.h>

// Other limits of the log box than LogBoxMaxLines and LogBoxTrimLines; 0 puts back the constants.
void SetLogBoxLimits(int maxLines, int trimLines);

// How a trim copies the kept lines into the log box's new box: as the program does, breaking off
// half way (with a stream error, or as if the text ended there), or with no new box at all (the
// trim in place). Setting it clears the count below.
enum class LogBoxCopyForTests { Normal, StreamError, StreamEndsEarly, InPlace };
void SetLogBoxCopyForTests(LogBoxCopyForTests copy);
// The trims whose copy fell short, so that the kept lines were appended again.
int LogBoxCopiesRedoneForTests();

// Another clock for the log's lines and day files (the local time); null puts back the real one.
void SetLogClockForTests(void (*now)(SYSTEMTIME* localTime));

// A disk that takes less than it is given: the hook gets each write to a day file and answers
// how many of its bytes reach the file before the write fails (the size or more: the write goes
// through). Null puts back the plain writes.
using LogHistoryWriteHook = DWORD (*)(const char* bytes, DWORD size);
void SetLogHistoryWriteHookForTests(LogHistoryWriteHook hook);
