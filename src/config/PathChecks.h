#pragma once
#include <string>
#include <string_view>

// An existing file that is not a directory.
bool FileExists(std::wstring_view path);
bool IsDirectory(std::wstring_view path);
// Every CR and LF removed, so no value can add a line to the INI file.
std::wstring WithoutCrOrLf(std::wstring_view text);
// Leading and trailing spaces removed.
std::wstring TrimBlanks(std::wstring_view text);
// A to Z become a to z; nothing else changes.
std::wstring LowerCase(std::wstring_view text);
// What 云管理 hands to the browser, and so all the settings window accepts as an address: http://
// or https:// in any letter case, then a host (a user before it and a port after it allowed),
// without blanks, control characters or any of " < > ^ `.
bool IsWebAddress(std::wstring_view address);
