#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogBoxWindow.h"
#include "log/Log.h"
#include "log/LogHistory.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

namespace {

// The history is process-wide: each test ends it, whatever happens.
struct HistoryRun {
    explicit HistoryRun(const std::wstring& folder) : started(StartLogHistory(folder)) {}
    ~HistoryRun() { StopLogHistory(); }
    bool started;
};

SYSTEMTIME Today() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

SYSTEMTIME DaysBefore(const SYSTEMTIME& day, int days) {
    FILETIME ft;
    SystemTimeToFileTime(&day, &ft);
    ULARGE_INTEGER v{};
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    v.QuadPart -= static_cast<ULONGLONG>(days) * 864000000000ULL;
    ft.dwLowDateTime = v.LowPart;
    ft.dwHighDateTime = v.HighPart;
    SYSTEMTIME out;
    FileTimeToSystemTime(&ft, &out);
    return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
        lines.push_back(bytes.substr(pos, end - pos));
    if (pos != bytes.size()) lines.push_back(bytes.substr(pos) + "<unterminated>");
    return lines;
}

// "YYYY-MM-DD HH:MM:SS " of today, then the rest.
void ExpectStampedLine(const std::string& line, const std::string& rest) {
    SYSTEMTIME t = Today();
    char date[16];
    wsprintfA(date, "%04u-%02u-%02u ", t.wYear, t.wMonth, t.wDay);
    ASSERT_GE(line.size(), 20u) << line;
    EXPECT_EQ(line.substr(0, 11), date) << line;
    for (size_t i : {11u, 12u, 14u, 15u, 17u, 18u}) EXPECT_TRUE(line[i] >= '0' && line[i] <= '9') << line;
    EXPECT_EQ(line[13], ':');
    EXPECT_EQ(line[16], ':');
    EXPECT_EQ(line[19], ' ');
    EXPECT_EQ(line.substr(20), rest);
}

}  // namespace

// Every line, the banner's too, goes to today's file: a byte-order mark, then one line each with
// date and time, label and text. The file can be read while the history writes to it, and the
// lines reach it soon, not only at the end.
TEST(LogHistory, DayFileGetsEveryLineBannerIncluded) {
    TempDir dir(L"history");
    const std::wstring folder = dir / L"logs";  // made by the history itself
    HistoryRun history(folder);
    ASSERT_TRUE(history.started);
    LogBoxWindow w;
    WriteBanner(L"Velmo-Bot 后台服务管理", L"2021.12.14.23");
    AppendLog(L"～★　软件设置已更新　★～", LogSuccess);
    AppendLog(L"two\r\nlines", 9);

    const std::wstring file = folder + L"\\" + LogHistoryFileName(Today());
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(file).find("two  lines\r\n") != std::string::npos; }, 10000))
        << "while the history runs, shared for reading";
    StopLogHistory();

    const std::string bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    const std::vector<std::string> lines = SplitCrLf(bytes.substr(3));
    const std::string expected[] = {
        "[提示] ～★　欢迎使用 Velmo-Bot 后台服务管理　★～",
        "[成功] 　当前版本：2021.12.14.23",
        "[警告] 　作者：Velmo-Bot 开发组",
        "[错误] 　项目主页：https://velmo-bot.example/",
        "[提示] ～★～～～～～～～～～～～～～～～～～～★～",
        "[成功] ～★　软件设置已更新　★～",
        "[错误] two  lines",
    };
    ASSERT_EQ(lines.size(), 7u) << bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectStampedLine(lines[i], expected[i]);
    }
    // The box as before, with no notice.
    for (const auto& p : w.Paragraphs()) EXPECT_EQ(p.text.find(L"无法写入"), std::wstring::npos);
    EXPECT_EQ(w.Paragraphs().back().text.substr(0, 5), L"lines");
}

// A folder that cannot be written (here a file stands where the folder should be): no file,
// one warning line, the first time only, and the box goes on.
TEST(LogHistory, UnwritableFolderGivesOneWarningAndNoFile) {
    TempDir dir(L"history-ro");
    const std::wstring blocker = dir / L"logs";
    ASSERT_TRUE(WriteFileBytes(blocker, "not a folder"));
    HistoryRun history(blocker);
    EXPECT_FALSE(history.started);
    LogBoxWindow w;
    WriteBanner(L"X", L"1.0");
    AppendLog(L"first", LogInfo);
    AppendLog(L"second", LogError);
    StopLogHistory();

    const std::wstring notice = L"～　无法写入日志文件，日志只显示在窗口中　～";
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[5].text.substr(0, 5), L"[警告] ");
    EXPECT_EQ(p[5].text.substr(15), notice);
    EXPECT_EQ(w.ColorAt(p[5].start), 0x64FFFFu);
    EXPECT_EQ(p[6].text.substr(15), L"first");
    EXPECT_EQ(p[7].text.substr(15), L"second");
    int notices = 0;
    for (const auto& line : p) notices += line.text.find(notice) != std::wstring::npos;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(ReadFileBytes(blocker), "not a folder");
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW((dir.Path() + L"\\*").c_str(), &found));
    int entries = 0;
    for (bool more = search.valid(); more; more = FindNextFileW(search.get(), &found) != FALSE) {
        if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) ++entries;
    }
    EXPECT_EQ(entries, 1) << "nothing but the blocking file";
}

// At start the history deletes its own day files older than 30 days, and nothing else.
TEST(LogHistory, StartDeletesDayFilesOlderThanThirtyDays) {
    TempDir dir(L"history-old");
    const SYSTEMTIME today = Today();
    struct Case {
        std::wstring name;
        bool kept;
    };
    const Case cases[] = {
        {LogHistoryFileName(DaysBefore(today, 400)), false},
        {LogHistoryFileName(DaysBefore(today, 31)), false},
        {LogHistoryFileName(DaysBefore(today, 30)), true},
        {LogHistoryFileName(DaysBefore(today, 1)), true},
        {L"VelmoBotRun-notes.log", true},
        {L"VelmoBotRun-2000-01-01.log.txt", true},
        {L"other-2000-01-01.log", true},
    };
    for (const Case& c : cases) ASSERT_TRUE(WriteFileBytes(dir / c.name, "old"));
    HistoryRun history(dir.Path());
    ASSERT_TRUE(history.started);
    for (const Case& c : cases) EXPECT_EQ(Exists(dir / c.name), c.kept) << Utf8(c.name);
    EXPECT_TRUE(Exists(dir / LogHistoryFileName(today)));
}
