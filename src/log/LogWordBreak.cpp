#include "log/LogWordBreak.h"

#include <richedit.h>

namespace {

// Han characters, their punctuation and symbols, and the full-width forms.
bool IsChinese(wchar_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// Marks after which a Chinese sentence may wrap.
bool EndsAPhrase(wchar_t c) {
    constexpr std::wstring_view marks = L"\x3000，。、；：！？）】》」』";
    return marks.find(c) != std::wstring_view::npos;
}

}  // namespace

bool LogLineMayBreakAt(std::wstring_view text, size_t position) {
    if (position == 0 || position >= text.size()) return false;
    const wchar_t before = text[position - 1];
    if (EndsAPhrase(before)) return true;
    return before == L' ' && position >= 2 && IsChinese(text[position - 2]) && text[position] != L' ' &&
           !IsChinese(text[position]);
}

int CALLBACK LogWordBreak(LPWSTR text, int current, int length, int code) {
    if (!text || length <= 0) return 0;
    const std::wstring_view view(text, static_cast<size_t>(length));
    if (current < 0) current = 0;
    if (current > length) current = length;
    const auto breakAfter = [&](int i) { return LogLineMayBreakAt(view, static_cast<size_t>(i) + 1); };
    switch (code) {
    case WB_ISDELIMITER:
        return current < length && breakAfter(current);
    case WB_CLASSIFY:
        return current < length && breakAfter(current) ? WBF_BREAKAFTER : 0;
    case WB_LEFT:
    case WB_MOVEWORDLEFT:
    case WB_LEFTBREAK:
        for (int i = current - 1; i > 0; --i)
            if (LogLineMayBreakAt(view, static_cast<size_t>(i))) return i;
        return 0;
    case WB_RIGHT:
    case WB_MOVEWORDRIGHT:
    case WB_RIGHTBREAK:
        for (int i = current + 1; i < length; ++i)
            if (LogLineMayBreakAt(view, static_cast<size_t>(i))) return i;
        return length;
    default:
        return 0;
    }
}
