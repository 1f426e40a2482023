#include <gtest/gtest.h>

#include "base/Text.h"

TEST(Text, Gbk936RoundTripKeepsBytes) {
    // 表 is B1 ED; 乗 (81 5C) has a backslash as its second byte.
    const std::string bytes = "D:\\\xB1\xED\\\x81\x5C\\mcl.cmd";
    std::wstring wide = GbkToUtf16(bytes);
    EXPECT_EQ(wide, L"D:\\\u8868\\\u4E57\\mcl.cmd");
    EXPECT_EQ(Utf16ToGbk(wide), bytes);
    EXPECT_EQ(GbkToUtf16(""), L"");
}

TEST(Text, EachConversionUsesTheCodePageItIsNamedFor) {
    // 中 is D6 D0 in code page 936 and E4 B8 AD in UTF-8.
    const std::string gbk = "\xD6\xD0", utf8 = "\xE4\xB8\xAD";
    EXPECT_EQ(GbkToUtf16(gbk), L"\u4E2D");
    EXPECT_EQ(Utf16ToGbk(L"\u4E2D"), gbk);
    EXPECT_EQ(Utf8ToUtf16(utf8), L"\u4E2D");
    EXPECT_EQ(Utf16ToUtf8(L"\u4E2D"), utf8);
    EXPECT_EQ(MultiByteToUtf16(utf8, 65001), L"\u4E2D");
    EXPECT_EQ(Utf16ToMultiByte(L"\u4E2D", GbkCodePage), gbk);
    EXPECT_EQ(Utf8ToUtf16(""), L"");
}
