#pragma once
// UTF-16 is the program's text; code page 936 is the INI file's. Conversions name the code
// page explicitly so the system's ANSI code page never matters.
#include <string>
#include <string_view>

constexpr unsigned GbkCodePage = 936;

std::wstring GbkToUtf16(std::string_view bytes, unsigned codePage = GbkCodePage);
std::string Utf16ToGbk(std::wstring_view text, unsigned codePage = GbkCodePage);
