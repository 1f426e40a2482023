#pragma once
// UTF-16 is the program's text; code page 936 is the INI file's. Every conversion names its
// code page; the system's ANSI code page counts only for text the system hands over in it.
#include <string>
#include <string_view>

constexpr unsigned GbkCodePage = 936;

// Code page 936.
std::wstring GbkToUtf16(std::string_view bytes);
std::string Utf16ToGbk(std::wstring_view text);
// UTF-8.
std::wstring Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::wstring_view text);
// The system's ANSI code page: what CF_TEXT data is in.
std::wstring AnsiToUtf16(std::string_view bytes);
// The code page the caller was given (936, UTF-8, or any other the system knows).
std::wstring MultiByteToUtf16(std::string_view bytes, unsigned codePage);
std::string Utf16ToMultiByte(std::wstring_view text, unsigned codePage);
