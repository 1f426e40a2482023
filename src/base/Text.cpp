#include "base/Text.h"

#include <windows.h>

std::wstring MultiByteToUtf16(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out((size_t)n, L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), (int)bytes.size(), out.data(), n);
    return out;
}

std::string Utf16ToMultiByte(std::wstring_view text, unsigned codePage) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(codePage, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring GbkToUtf16(std::string_view bytes) { return MultiByteToUtf16(bytes, GbkCodePage); }
std::string Utf16ToGbk(std::wstring_view text) { return Utf16ToMultiByte(text, GbkCodePage); }
std::wstring Utf8ToUtf16(std::string_view bytes) { return MultiByteToUtf16(bytes, CP_UTF8); }
std::string Utf16ToUtf8(std::wstring_view text) { return Utf16ToMultiByte(text, CP_UTF8); }
std::wstring AnsiToUtf16(std::string_view bytes) { return MultiByteToUtf16(bytes, CP_ACP); }
