#pragma once
// Private-profile (INI) values as raw bytes. The Windows private-profile calls decode an ANSI
// file with the system's ANSI code page, so on a non-Chinese Windows the code-page-936 bytes
// that earlier versions wrote would not come back unchanged; these functions follow the same
// file rules but never decode, so every code page reads and writes the same bytes.
#include <string>
#include <string_view>

// The value of key in section; false when the file, the section or the key is missing.
bool ReadIniValue(const std::wstring& path, std::string_view section, std::string_view key, std::string& value);
// Replaces or adds key=value in section; adds the section, or creates the file, when missing.
bool WriteIniValue(const std::wstring& path, std::string_view section, std::string_view key,
                   std::string_view value);
