#pragma once
// The day files on disk, apart from their writing (LogHistory.h).
#include <windows.h>

#include <string>

// Days since 1601, or -1 for a date that does not exist.
long long DayNumber(const SYSTEMTIME& day);
// Deletes the day files in folder dated more than LogHistoryKeepDays before today; only names of
// the day files' own pattern.
void DeleteOldDayFiles(const std::wstring& folder, const SYSTEMTIME& today);
// Moves the end of the file at path back to size.
bool CutFileTo(const std::wstring& path, LONGLONG size);
