#pragma once
// Seams of the settings for tests; included by tests only.
#include <string>

// Empty settings, no INI path.
void ResetConfigState();
// The directory that stands for the executable's; empty for the real one.
void SetRunDirectoryForTests(const std::wstring& directory);
// Called after each attempt to read or replace the INI that another program's hold on the file
// refused, before the pause that precedes the next one; null for none.
void SetIniHeldRetryHookForTests(void (*hook)(int refusedAttempts));
