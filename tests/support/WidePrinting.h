#pragma once
// Included first in every test source (by the build): GoogleTest prints a wide string's
// characters beyond ASCII as \x escapes, so a failure about a Chinese text is unreadable. Here it
// prints as text, in UTF-8, inside L"…", with control characters still escaped.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

namespace testing {
namespace internal {

template <>
class UniversalPrinter<std::wstring> {
public:
    static void Print(const std::wstring& text, std::ostream* os) {
        std::wstring shown;
        for (wchar_t c : text) {
            if (c == L'"' || c == L'\\') {
                shown += L'\\';
                shown += c;
            } else if (c < L' ' || c == 0x7F) {
                wchar_t escape[8];
                swprintf(escape, 8, L"\\x%02X", static_cast<unsigned>(c));
                shown += escape;
            } else {
                shown += c;
            }
        }
        std::string bytes;
        if (!shown.empty()) {
            const int wide = static_cast<int>(shown.size());
            const int n = WideCharToMultiByte(CP_UTF8, 0, shown.data(), wide, nullptr, 0, nullptr, nullptr);
            bytes.resize(static_cast<size_t>(n > 0 ? n : 0));
            if (n > 0) WideCharToMultiByte(CP_UTF8, 0, shown.data(), wide, &bytes[0], n, nullptr, nullptr);
        }
        *os << "L\"" << bytes << "\"";
    }
};

}  // namespace internal
}  // namespace testing
