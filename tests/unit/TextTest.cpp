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
