#pragma once
// Seams of the settings for tests: stand-ins linked in place of the program's RunDirectory.cpp,
// FolderProbe.cpp and IniRetryPause.cpp, and the reset of the settings' state.
#include <functional>
#include <string>

// Empty settings, no INI path, the settings and the day files beside the executable.
void ResetConfigState();
// Stands in for the test of whether a folder takes new files; null for the real one.
void SetFolderWritableForTests(std::function<bool(const std::wstring& folder)> check);
// The directory that stands for the executable's; empty for the real one.
void SetRunDirectoryForTests(const std::wstring& directory);
// Called after each attempt to read or replace the INI that another program's hold on the file
// refused, before the pause that precedes the next one; null for none.
void SetIniHeldRetryHookForTests(void (*hook)(int refusedAttempts));
