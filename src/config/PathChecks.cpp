#include "config/PathChecks.h"

#include <windows.h>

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

std::wstring WithoutLineBreaks(std::wstring_view text) {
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
