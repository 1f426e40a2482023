#pragma once
// The rich text a renewal of the log box carries from the old box into the new one. A file of its
// own, so that the in-process tests can link copies in its place that break off half way or never
// start.
#include <windows.h>

#include <string>

// The box's selection as rich text, through EM_STREAMOUT; false on a stream error.
bool CopyRtfOut(HWND box, std::string* rtf);
// rtf into the box in place of its text, through EM_STREAMIN; false on a stream error.
bool CopyRtfIn(HWND box, const std::string& rtf);
