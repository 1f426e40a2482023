#pragma once
// The one write to a day file, in a file of its own so that the in-process tests can link a
// disk that takes less than it is given in its place.
#include <windows.h>

// WriteFile of size bytes at the file's position.
BOOL WriteDayFile(HANDLE file, const char* bytes, DWORD size, DWORD* written);
