#pragma once
// A file read whole and replaced whole. Each is tried again for about a second while another
// program (an antivirus, a sync client) holds the file.
#include <windows.h>

#include <string>

// False when the file cannot be read; its failure in GetLastError.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);
// Written beside the file and put in its place, so a failed write never leaves half a file.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
