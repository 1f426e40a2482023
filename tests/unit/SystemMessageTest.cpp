#include <gtest/gtest.h>

#include <windows.h>

#include "base/SystemMessage.h"

TEST(SystemMessage, TheSystemsOwnTextAsOneLine) {
    for (DWORD code : {(DWORD)ERROR_FILE_NOT_FOUND, (DWORD)ERROR_ACCESS_DENIED, (DWORD)ERROR_DIRECTORY,
                       (DWORD)ERROR_ENVVAR_NOT_FOUND}) {
        SCOPED_TRACE(code);
        wchar_t raw[1024] = L"";
        const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, raw,
                                       1024, nullptr);
        ASSERT_GT(n, 0u);
        ASSERT_EQ(raw[n - 1], L'\n') << "the system ends its messages with a line break";
        const std::wstring text = SystemErrorText(code);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
        // Everything up to the closing line break, nothing else changed.
        EXPECT_EQ(std::wstring(raw, n).find(text), 0u);
        EXPECT_LE(std::wstring(raw, n).size() - text.size(), 2u);
    }
}

TEST(SystemMessage, ACodeWithoutAMessageGivesNoText) {
    EXPECT_EQ(SystemErrorText(0x20001234), L"");
}
