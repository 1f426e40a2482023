#include "config/PathChecks.h"

#include <windows.h>

#include <cwchar>

#include "base/UniqueHandle.h"

bool FileExists(std::wstring_view path) {
    // A search pattern would match some other file; no file name holds * or ?.
    if (path.empty() || path.find_first_of(L"*?") != std::wstring_view::npos) return false;
    std::wstring p(path);
    WIN32_FIND_DATAW data{};
    UniqueFind search(FindFirstFileW(p.c_str(), &data));
    if (!search) return false;
    return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsDirectory(std::wstring_view path) {
    if (path.empty()) return false;
    std::wstring p(path);
    DWORD attributes = GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring WithoutCrOrLf(std::wstring_view text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'\r' && c != L'\n') out += c;
    return out;
}

std::wstring TrimBlanks(std::wstring_view text) {
    size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) return {};
    size_t last = text.find_last_not_of(L' ');
    return std::wstring(text.substr(first, last - first + 1));
}

std::wstring LowerCase(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return out;
}

bool IsWebAddress(std::wstring_view address) {
    const std::wstring lower = LowerCase(address);
    size_t at = 0;
    for (const wchar_t* scheme : {L"http://", L"https://"})
        if (lower.compare(0, wcslen(scheme), scheme) == 0) at = wcslen(scheme);
    if (at == 0) return false;
    // The shell hands on whatever it is given; "http:calc.exe" would start a program. A browser
    // is given the address in quotes, which a quote would end; < > ^ ` are the interpreter's
    // syntax. Control characters, C1 included, are never part of an address.
    for (wchar_t c : address)
        if (c <= L' ' || (c >= 0x7F && c <= 0x9F) || wcschr(L"\"<>^`", c)) return false;
    // The host: after any user and before any port, up to the path (a backslash counts as a slash).
    std::wstring_view host = address.substr(at, address.find_first_of(L"/\\?#", at) - at);
    if (size_t user = host.rfind(L'@'); user != std::wstring_view::npos) host.remove_prefix(user + 1);
    std::wstring_view port;
    if (!host.empty() && host.front() == L'[') {  // an IPv6 address in brackets
        size_t close = host.find(L']');
        if (close == std::wstring_view::npos || close < 2) return false;
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
    } else if (size_t colon = host.find(L':'); colon != std::wstring_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (!port.empty() && (port.front() != L':' || port.find_first_not_of(L"0123456789", 1) != std::wstring_view::npos))
        return false;
    return !host.empty();
}
