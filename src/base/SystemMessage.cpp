#include "base/SystemMessage.h"

#include "base/UniqueHandle.h"

std::wstring SystemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    // Language 0: the language-neutral message, else the thread's, the user's, the system's, US English.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    UniqueLocalMem owner(buffer);
    if (length == 0 || !buffer) return {};
    std::wstring text(buffer, length);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\r' || c == L'\n') {
            if (!line.empty() && line.back() != L' ') line += L' ';
        } else {
            line += c;
        }
    }
    return line;
}
