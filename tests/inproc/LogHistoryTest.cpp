#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "LogBoxWindow.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogHistory.h"
#include "log/LogTestHooks.h"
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

// Every line, the banner's too, goes to today's file: a byte-order mark, then the banner as the
// window shows it (no label, no time), then one line each with date and time, label and text. The
// file can be read while the history writes to it, and the lines reach it soon, not only at the end.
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
    ASSERT_EQ(lines.size(), 7u) << bytes;
    const auto shown = w.Paragraphs();
    ASSERT_GE(shown.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i], Utf8(shown[i].text)) << "banner line " << i;
    EXPECT_EQ(lines[0], "～★　欢迎使用 Velmo-Bot 后台服务管理　★～");
    EXPECT_EQ(lines[1], "　当前版本：2021.12.14.23");
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(lines[i].find("["), std::string::npos) << "no label: " << lines[i];
    ExpectStampedLine(lines[5], "[成功] ～★　软件设置已更新　★～");
    ExpectStampedLine(lines[6], "[错误] two  lines");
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

namespace {

SYSTEMTIME DayAt(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// A clock the test sets: the time of the log's lines and the history's today.
std::mutex fakeClockLock;
SYSTEMTIME fakeNow{};
void FakeClock(SYSTEMTIME* now) {
    std::lock_guard<std::mutex> guard(fakeClockLock);
    *now = fakeNow;
}
struct FakeClockRun {
    explicit FakeClockRun(const SYSTEMTIME& start) {
        Set(start);
        SetLogClockForTests(&FakeClock);
    }
    ~FakeClockRun() { SetLogClockForTests(nullptr); }
    void Set(const SYSTEMTIME& now) {
        std::lock_guard<std::mutex> guard(fakeClockLock);
        fakeNow = now;
    }
};

// The lines of a day file without its byte-order mark and time stamps: "[label] text".
std::vector<std::string> LabelledLines(const std::string& bytes) {
    std::vector<std::string> out;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") != 0) return {"<no byte-order mark>"};
    for (const std::string& line : SplitCrLf(bytes.substr(3))) out.push_back(line.size() > 20 ? line.substr(20) : line);
    return out;
}

bool Contains(const std::string& bytes, const std::wstring& text) { return bytes.find(Utf8(text)) != std::string::npos; }

}  // namespace

// A manager runs for months: past midnight the lines go to the new day's file, which begins at
// midnight even when nothing is logged, the files now older than 30 days go, and no line is lost.
TEST(LogHistory, ADayChangeWhileRunningBeginsTheNewFileAndDeletesTheOldOnes) {
    TempDir dir(L"history-midnight");
    const SYSTEMTIME eve = DayAt(2025, 2, 28, 23, 59, 58);
    const std::wstring dayFile = dir / LogHistoryFileName(eve);
    const std::wstring nextFile = dir / LogHistoryFileName(DayAt(2025, 3, 1, 0, 0, 0));
    const std::wstring thirdFile = dir / LogHistoryFileName(DayAt(2025, 3, 2, 0, 0, 0));
    // 31, 30 and 29 days before the eve: gone at the start, at the first midnight, at the second.
    const std::wstring old31 = dir / LogHistoryFileName(DayAt(2025, 1, 28, 12, 0, 0));
    const std::wstring old30 = dir / LogHistoryFileName(DayAt(2025, 1, 29, 12, 0, 0));
    const std::wstring old29 = dir / LogHistoryFileName(DayAt(2025, 1, 30, 12, 0, 0));
    const std::wstring foreign = dir / L"VelmoBotRun-notes.log";
    for (const std::wstring& f : {old31, old30, old29, foreign}) ASSERT_TRUE(WriteFileBytes(f, "old"));

    FakeClockRun clock(eve);
    HistoryRun history(dir.Path());
    ASSERT_TRUE(history.started);
    EXPECT_FALSE(Exists(old31));
    EXPECT_TRUE(Exists(old30));
    LogBoxWindow w;
    AppendLog(L"before midnight", LogInfo);
    clock.Set(DayAt(2025, 2, 28, 23, 59, 59, 990));
    AppendLog(L"the last line of February", LogSuccess);
    clock.Set(DayAt(2025, 3, 1, 0, 0, 0, 10));
    AppendLog(L"the first line of March", LogWarning);
    ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(nextFile), L"the first line of March"); }, 10000));
    EXPECT_FALSE(Exists(old30)) << "deleted at the day change";
    EXPECT_TRUE(Exists(old29));

    // Nothing logged across the next midnight: the writer looks at the clock by itself.
    clock.Set(DayAt(2025, 3, 1, 23, 59, 59, 500));
    AppendLog(L"the last line of the first of March", LogInfo);
    ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(nextFile), L"the first of March"); }, 10000));
    clock.Set(DayAt(2025, 3, 2, 0, 0, 0, 300));
    EXPECT_TRUE(WaitUntil([&] { return Exists(thirdFile) && !Exists(old29); }, 10000))
        << "the new day's file begun and the files now too old deleted, with nothing logged";
    StopLogHistory();

    EXPECT_EQ(LabelledLines(ReadFileBytes(dayFile)),
              (std::vector<std::string>{"[提示] before midnight", "[成功] the last line of February"}));
    EXPECT_EQ(ReadFileBytes(dayFile).substr(3, 19), "2025-02-28 23:59:58");
    EXPECT_EQ(LabelledLines(ReadFileBytes(nextFile)),
              (std::vector<std::string>{"[警告] the first line of March", "[提示] the last line of the first of March"}));
    EXPECT_EQ(ReadFileBytes(nextFile).substr(3, 19), "2025-03-01 00:00:00");
    EXPECT_EQ(ReadFileBytes(thirdFile), "\xEF\xBB\xBF");
    EXPECT_TRUE(Exists(foreign));
    for (const auto& p : w.Paragraphs()) EXPECT_EQ(p.text.find(L"无法写入"), std::wstring::npos);
}

namespace {

// A disk that is full for a while: each write puts half its bytes into the file, then fails.
std::atomic<bool> diskFull{false};
std::atomic<int> refusedWrites{0};
std::atomic<bool> refusedTheLastLine{false};
DWORD HalfOfEachWriteWhileFull(const char* bytes, DWORD size) {
    if (!diskFull) return size;
    ++refusedWrites;
    if (std::string(bytes, size).find("and only once") != std::string::npos) refusedTheLastLine = true;
    return size / 2 + 1;
}
struct WriteHookRun {
    explicit WriteHookRun(LogHistoryWriteHook hook) { SetLogHistoryWriteHookForTests(hook); }
    ~WriteHookRun() { SetLogHistoryWriteHookForTests(nullptr); }
};

// Every line whole: valid UTF-8, a time stamp, ended by CR LF; the text after the stamp.
std::vector<std::string> WholeLines(const std::string& bytes) {
    std::vector<std::string> out;
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    size_t pos = 3;
    while (pos < bytes.size()) {
        const size_t end = bytes.find("\r\n", pos);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without its end: " << bytes.substr(pos);
            break;
        }
        const std::string line = bytes.substr(pos, end - pos);
        pos = end + 2;
        const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()),
                                              nullptr, 0) > 0;
        const bool stamped = line.size() > 21 && line[4] == '-' && line[7] == '-' && line[10] == ' ' &&
                             line[13] == ':' && line[16] == ':' && line[19] == ' ' && line[20] == '[';
        EXPECT_TRUE(utf8 && stamped) << "not a whole line: " << line;
        out.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return out;
}

}  // namespace

// A full disk for a while: the lines wait (the newest LogHistoryMaxWaitingLines of them) and are
// written once the disk takes them again, without a new line to push them, after one line that
// says how many were lost. Each short write is cut back, so every line in the file is whole.
// The window hears of it once.
TEST(LogHistory, AFullDiskKeepsTheNewestLinesSaysHowManyWereLostAndCutsNoLine) {
    TempDir dir(L"history-full");
    HistoryRun history(dir.Path());
    ASSERT_TRUE(history.started);
    const std::wstring file = dir / LogHistoryFileName(LogLocalTime());
    LogBoxWindow w;
    AppendLog(L"before the disk filled", LogInfo);
    ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(file), L"before the disk filled"); }, 10000));

    diskFull = true;
    refusedWrites = 0;
    refusedTheLastLine = false;
    WriteHookRun hook(&HalfOfEachWriteWhileFull);
    AppendLog(L"the first line refused", LogInfo);
    ASSERT_TRUE(WaitUntil([] { return refusedWrites >= 1; }, 10000));
    // More than can wait: the oldest go. Their batch is a second failed write, after which the
    // history knows it cannot write.
    const size_t waiting = LogHistoryMaxWaitingLines + 250;
    for (size_t i = 0; i < waiting; ++i)
        ASSERT_TRUE(AddLogHistoryLine(LogLocalTime(), L"提示", L"waiting line " + std::to_wstring(i)));
    ASSERT_TRUE(WaitUntil([] { return refusedWrites >= 2; }, 10000));
    AppendLog(L"the window is told after this line", LogInfo);
    AppendLog(L"and only once", LogInfo);
    const std::wstring notice = L"～　无法写入日志文件，新的日志行暂存在内存中，有空间后补写　～";
    const std::wstring resumed = L"～　日志文件已恢复写入　～";
    auto count = [&](const std::wstring& text) {
        int n = 0;
        for (const auto& p : w.Paragraphs()) n += p.text.find(text) != std::wstring::npos;
        return n;
    };
    EXPECT_EQ(count(notice), 1);
    EXPECT_NE(w.Paragraphs()[w.Paragraphs().size() - 2].text.find(notice), std::wstring::npos);
    // Once a write holding the last line has failed, no new line comes to push them.
    ASSERT_TRUE(WaitUntil([] { return refusedTheLastLine.load(); }, 10000));
    const int refusedWhileFull = refusedWrites;

    // The disk takes writes again: the next try comes by itself.
    diskFull = false;
    EXPECT_EQ(count(resumed), 0) << "while the disk is full";
    ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(file), L"and only once"); }, LogHistoryRetryMs + 20000))
        << "tried again without a new line";
    EXPECT_GE(refusedWhileFull, 3);
    // The window hears that the file is written again, without a new line to bring it.
    ASSERT_TRUE(WaitUntil([&] { return count(resumed) == 1; }, 10000));
    AppendLog(L"after the disk came back", LogSuccess);
    ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(file), L"after the disk came back"); }, 10000));
    StopLogHistory();

    // Queued while full: the first line, the waiting lines, the line before the notice, the
    // notice and the last line; the newest LogHistoryMaxWaitingLines of them are kept.
    const size_t queued = 1 + waiting + 3;
    const size_t lost = queued - LogHistoryMaxWaitingLines;
    std::vector<std::string> expected = {"[提示] before the disk filled",
                                         "[警告] " + Utf8(LogHistoryGapText(lost))};
    for (size_t i = lost - 1; i < waiting; ++i) expected.push_back("[提示] waiting line " + std::to_string(i));
    expected.push_back("[提示] the window is told after this line");
    expected.push_back("[警告] " + Utf8(notice));
    expected.push_back("[提示] and only once");
    expected.push_back("[成功] " + Utf8(resumed));
    expected.push_back("[成功] after the disk came back");
    const std::vector<std::string> lines = WholeLines(ReadFileBytes(file));
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_TRUE(lines == expected) << "first difference at line "
                                   << (std::mismatch(lines.begin(), lines.end(), expected.begin()).first - lines.begin());
    EXPECT_EQ(Utf8(LogHistoryGapText(254)), "～　254 行日志无法写入日志文件，已丢失　～");
    EXPECT_EQ(lost, 254u);
    EXPECT_EQ(count(resumed), 1) << "said once";
}

namespace {

// A disk that hangs on the first write it gets until released.
UniqueHandle releaseDisk{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
std::atomic<int> hungWrites{0};
DWORD HangOnTheFirstWrite(const char*, DWORD size) {
    if (hungWrites++ == 0) WaitForSingleObject(releaseDisk.get(), 60000);
    return size;
}

}  // namespace

// A writer that outlives its stop's wait finishes with what it held, in its own file, and a
// start meanwhile gets a queue and a file of its own.
TEST(LogHistory, AWriterLeftBehindByItsStopNeverMeetsTheNextStart) {
    TempDir first(L"history-left"), second(L"history-next");
    const std::wstring firstFile = first / LogHistoryFileName(LogLocalTime());
    const std::wstring secondFile = second / LogHistoryFileName(LogLocalTime());
    {
        LogBoxWindow w;
        ASSERT_TRUE(StartLogHistory(first.Path()));
        ResetEvent(releaseDisk.get());
        hungWrites = 0;
        WriteHookRun hook(&HangOnTheFirstWrite);
        AppendLog(L"held by the stuck writer", LogInfo);
        ASSERT_TRUE(WaitUntil([] { return hungWrites >= 1; }, 10000));
        StopLogHistory();  // gives up on the writer after its wait

        ASSERT_TRUE(StartLogHistory(second.Path()));
        AppendLog(L"the next start's line", LogInfo);
        ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(secondFile), L"the next start's line"); }, 10000));
        SetEvent(releaseDisk.get());
        ASSERT_TRUE(WaitUntil([&] { return Contains(ReadFileBytes(firstFile), L"held by the stuck writer"); }, 10000));
        AppendLog(L"after the old writer ended", LogInfo);
        StopLogHistory();
    }
    EXPECT_EQ(LabelledLines(ReadFileBytes(firstFile)), (std::vector<std::string>{"[提示] held by the stuck writer"}));
    EXPECT_EQ(LabelledLines(ReadFileBytes(secondFile)),
              (std::vector<std::string>{"[提示] the next start's line", "[提示] after the old writer ended"}));
}
