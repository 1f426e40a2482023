#pragma once
// UTF-16 is the program's text; code page 936 is the INI file's. Every conversion names its
// code page, so the system's ANSI code page never matters.
#include <string>
#include <string_view>

constexpr unsigned GbkCodePage = 936;

// Code page 936.
std::wstring GbkToUtf16(std::string_view bytes);
std::string Utf16ToGbk(std::wstring_view text);
// UTF-8.
std::wstring Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::wstring_view text);
// The code page the caller was given (936, UTF-8, or any other the system knows).
std::wstring MultiByteToUtf16(std::string_view bytes, unsigned codePage);
std::string Utf16ToMultiByte(std::wstring_view text, unsigned codePage);
