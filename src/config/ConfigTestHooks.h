#pragma once
// Seams of the settings for tests; included by tests only.
#include <string>

// Empty settings, no INI path.
void ResetConfigState();
// The directory that stands for the executable's; empty for the real one.
void SetRunDirectoryForTests(const std::wstring& directory);
