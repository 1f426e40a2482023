#pragma once
#include <string>
#include <string_view>

// An existing file that is not a directory.
bool FileExists(std::wstring_view path);
bool IsDirectory(std::wstring_view path);
// Every CR and LF removed, so no value can add a line to the INI file.
std::wstring WithoutLineBreaks(std::wstring_view text);
// Leading and trailing spaces removed.
std::wstring TrimBlanks(std::wstring_view text);
// A to Z become a to z; nothing else changes.
std::wstring LowerCase(std::wstring_view text);
