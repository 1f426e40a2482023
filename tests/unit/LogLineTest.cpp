#include <gtest/gtest.h>

#include <climits>

#include "log/Log.h"

namespace {
SYSTEMTIME At(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME t{};
    t.wYear = 2021;
    t.wMonth = 12;
    t.wDay = 14;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = 999;
    return t;
}
}  // namespace

TEST(LogLine, LevelsClampToInfoAndError) {
    struct Case {
        int level;
        int clamped;
        const wchar_t* label;
        COLORREF color;
    };
    const Case cases[] = {
        {1, 1, L"提示", 0xFFFF64},  {2, 2, L"成功", 0x32FF78},       {3, 3, L"警告", 0x64FFFF},
        {4, 4, L"错误", 0xB496FF},  {0, 1, L"提示", 0xFFFF64},       {-5, 1, L"提示", 0xFFFF64},
        {5, 4, L"错误", 0xB496FF},  {99, 4, L"错误", 0xB496FF},      {INT_MIN, 1, L"提示", 0xFFFF64},
        {INT_MAX, 4, L"错误", 0xB496FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(ClampLogLevel(c.level), c.clamped);
        EXPECT_STREQ(LogLevelLabel(c.level), c.label);
        EXPECT_EQ(LogLevelColor(c.level), c.color);
    }
}

TEST(LogLine, FormatIsLabelTimeTwoSpacesText) {
    struct Case {
        int level;
        SYSTEMTIME time;
        const wchar_t* text;
        const wchar_t* line;
    };
    const Case cases[] = {
        {2, At(9, 5, 3), L"～★　软件设置已更新　★～", L"[成功] 09:05:03  ～★　软件设置已更新　★～"},
        {1, At(0, 0, 1), L"x", L"[提示] 00:00:01  x"},
        {3, At(23, 59, 59), L"Mirai 进程已结束", L"[警告] 23:59:59  Mirai 进程已结束"},
        {0, At(12, 0, 0), L" lead and trail ", L"[提示] 12:00:00   lead and trail "},
        {99, At(10, 10, 10), L"a", L"[错误] 10:10:10  a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(FormatLogLine(c.text, c.level, c.time), c.line);
    }
}

TEST(LogLine, SimSunNinePointsAutoColourCharFormat) {
    CHARFORMAT2W cf = ToCharFormat(LogCharFormat{L"宋体", 9, LogAutoColor});
    EXPECT_EQ(cf.cbSize, sizeof(CHARFORMAT2W));
    EXPECT_EQ(cf.dwMask, DWORD(CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED |
                               CFM_SIZE | CFM_COLOR | CFM_FACE | CFM_OFFSET));
    EXPECT_STREQ(cf.szFaceName, L"宋体");
    EXPECT_EQ(cf.yHeight, 180);
    EXPECT_EQ(cf.yOffset, 0);
    EXPECT_EQ(cf.dwEffects, DWORD(CFE_AUTOCOLOR));
    EXPECT_EQ(cf.crTextColor, COLORREF(0));
}

TEST(LogLine, CharFormatFields) {
    struct Case {
        LogCharFormat in;
        LONG height;
        DWORD effects;
        COLORREF color;
    };
    const Case cases[] = {
        {{L"Microsoft Yahei", 10, 0x32FF78}, 200, 0, 0x32FF78},
        {{L"Arial", 8, 0xB496FF}, 160, 0, 0xB496FF},
        // The automatic colour is an effect bit of its own.
        {{L"Arial", 9, LogAutoColor}, 180, CFE_AUTOCOLOR, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.Face + L" " + std::to_wstring(c.in.Size));
        CHARFORMAT2W cf = ToCharFormat(c.in);
        EXPECT_STREQ(cf.szFaceName, c.in.Face.c_str());
        EXPECT_EQ(cf.yHeight, c.height);
        EXPECT_EQ(cf.yOffset, 0);
        EXPECT_EQ(cf.dwEffects, c.effects);
        EXPECT_EQ(cf.crTextColor, c.color);
    }
}

TEST(LogLine, OverlongFaceIsCutToTheFieldWithItsTerminator) {
    LogCharFormat f{std::wstring(40, L'F'), 9, LogAutoColor};
    CHARFORMAT2W cf = ToCharFormat(f);
    EXPECT_EQ(std::wstring(cf.szFaceName), std::wstring(LF_FACESIZE - 1, L'F'));
}
