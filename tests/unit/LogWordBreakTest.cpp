#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/LogWordBreak.h"

namespace {

// The positions where a wrapped line may begin, marked "|" in the expected text.
std::wstring Marked(const std::wstring& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (LogLineMayBreakAt(text, i)) out += L'|';
        out += text[i];
    }
    return out;
}

}  // namespace

TEST(LogWordBreak, LinesWrapBetweenPhrasesOnly) {
    const struct {
        const wchar_t* text;
        const wchar_t* marked;
    } cases[] = {
        {L"～　请在 设置 中选择 Mirai mcl 运行文件　～", L"～　|请在 设置 中选择 |Mirai mcl 运行文件　|～"},
        {L"～　请在 设置 中选择 Velmo 运行文件　～", L"～　|请在 设置 中选择 |Velmo 运行文件　|～"},
        {L"～☆　将花费几秒等待 Mirai 后台启动...", L"～☆　|将花费几秒等待 |Mirai 后台启动..."},
        {L"　系统提示：系统找不到指定的文件。（2）：C:\\bot\\mcl.cmd",
         L"　|系统提示：|系统找不到指定的文件。|（2）|：|C:\\bot\\mcl.cmd"},
        {L"[提示] 12:00:00 ～", L"[提示] 12:00:00 ～"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(Marked(c.text), c.marked) << testing::PrintToString(std::wstring(c.text));
}

TEST(LogWordBreak, TheProcedureFindsThoseBreaksBothWays) {
    std::wstring text = L"～　请在 设置 中选择 Mirai mcl 运行文件　～";
    const int length = (int)text.size();
    const int mirai = (int)text.find(L"Mirai");
    const int ask = (int)text.find(L"请在");
    EXPECT_EQ(LogWordBreak(text.data(), mirai + 3, length, WB_LEFT), mirai);
    EXPECT_EQ(LogWordBreak(text.data(), mirai - 3, length, WB_LEFT), ask);
    EXPECT_EQ(LogWordBreak(text.data(), ask + 1, length, WB_RIGHT), mirai);
    EXPECT_TRUE(LogWordBreak(text.data(), mirai - 1, length, WB_ISDELIMITER));
    EXPECT_FALSE(LogWordBreak(text.data(), (int)text.find(L" 设置"), length, WB_ISDELIMITER)) << "inside a phrase";
    EXPECT_EQ(LogWordBreak(text.data(), length - 1, length, WB_RIGHT), length);
    EXPECT_EQ(LogWordBreak(text.data(), 1, length, WB_LEFT), 0);
}
