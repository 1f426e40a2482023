#pragma once
// The system's own words for an error code.
#include <windows.h>

#include <string>

// The message for code in the user's language (the system's language search), as one line:
// its closing line break removed and any inner one turned into a blank. Empty when the system
// has no message for the code.
std::wstring SystemErrorText(DWORD code);
