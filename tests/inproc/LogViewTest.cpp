#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LogBoxWindow.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "log/LogTestHooks.h"
#include "timing/PumpingWait.h"
#include "support/ClipboardTurn.h"

namespace {
const std::wstring kWrapping =
    L"one two three four five six seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen";

// Every character of the paragraph in one colour, face and size, without effects.
void ExpectWholeFormat(const LogBoxWindow& w, const LogBoxWindow::Paragraph& p, COLORREF color) {
    for (LONG cp : {p.start, p.start + static_cast<LONG>(p.text.size()) - 1}) {
        CHARFORMAT2W cf = w.FormatAt(cp);
        EXPECT_EQ(w.ColorAt(cp), color) << "at " << cp;
        EXPECT_STREQ(cf.szFaceName, L"Microsoft Yahei");
        EXPECT_EQ(cf.yHeight, 200);
        EXPECT_EQ(cf.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_STRIKEOUT | CFE_PROTECTED), 0u);
    }
}
}  // namespace

TEST(LogView, AppendLogWritesOneStampedLineInTheLevelsColour) {
    struct Case {
        int level;
        const wchar_t* label;
        COLORREF color;
    };
    const Case cases[] = {
        {1, L"提示", 0xFFFF64}, {2, L"成功", 0x32FF78}, {3, L"警告", 0x64FFFF}, {4, L"错误", 0xB496FF},
        {0, L"提示", 0xFFFF64}, {-5, L"提示", 0xFFFF64}, {99, L"错误", 0xB496FF},
    };
    const std::wstring text = L"Mirai 进程已启动，进程 ID：4242";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        LogBoxWindow w;
        SYSTEMTIME before, after;
        GetLocalTime(&before);
        AppendLog(text, c.level);
        GetLocalTime(&after);

        auto paragraphs = w.Paragraphs();
        ASSERT_EQ(paragraphs.size(), 1u);  // one line, closed by its paragraph mark
        const std::wstring& line = paragraphs[0].text;
        EXPECT_EQ(line.substr(0, 5), std::wstring(L"[") + c.label + L"] ");
        EXPECT_TRUE(line == FormatLogLine(text, c.level, before) || line == FormatLogLine(text, c.level, after))
            << "line: " << testing::PrintToString(line);
        ASSERT_EQ(line.size(), 15 + text.size());
        EXPECT_EQ(line.substr(13, 2), L"  ");
        EXPECT_EQ(line.substr(15), text);
        EXPECT_EQ(w.Text(), line + L"\r");
        ExpectWholeFormat(w, paragraphs[0], c.color);
    }
}

TEST(LogView, EmptyTextAddsNothing) {
    LogBoxWindow w;
    AppendLog(L"", 2);
    EXPECT_EQ(w.Text(), L"");
    EXPECT_EQ(w.LineCount(), 1);
    AppendLog(L"first", 1);
    const std::wstring text = w.Text();
    const LRESULT lines = w.LineCount();
    AppendLog(L"", 4);
    AppendLog(std::wstring_view(), 1);
    EXPECT_EQ(w.Text(), text);
    EXPECT_EQ(w.LineCount(), lines);
}

TEST(LogView, AppendRichTextInTheLineFormatAndItsColour) {
    LogBoxWindow w;
    AppendRichText(L"plain", 0x123456);
    AppendRichText(L"automatic", LogAutoColor);
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, L"plain");
    EXPECT_EQ(p[1].text, L"automatic");
    ExpectWholeFormat(w, p[0], 0x123456);
    CHARFORMAT2W cf = w.FormatAt(p[1].start + 2);
    EXPECT_STREQ(cf.szFaceName, L"Microsoft Yahei");
    EXPECT_EQ(cf.yHeight, 200);
    EXPECT_EQ(cf.dwEffects & CFE_AUTOCOLOR, DWORD(CFE_AUTOCOLOR));
}

TEST(LogView, NoBoxNoAppend) {
    SetLogBox(nullptr);
    AppendLog(L"nowhere", 1);  // must simply do nothing
    LogBoxWindow w;
    EXPECT_EQ(w.Text(), L"");
}

// A narrow box: the long line wraps into several display lines. A view at the end moves by all
// of them and stays at the end; a view the user scrolled up stays on the text it shows.
TEST(LogView, WrappedLineKeepsTheViewAtTheEndOrOnItsText) {
    LogBoxWindow w(160, 120);
    for (int i = 0; i < 30; ++i) AppendLog(L"line " + std::to_wstring(i), 1);
    ASSERT_TRUE(w.AtEnd());
    ASSERT_GT(w.FirstVisibleLine(), 0);

    struct Step {
        const char* what;
        int scrollBefore;  // lines scrolled by hand before the append
    };
    for (Step s : {Step{"at the end", 0}, Step{"scrolled to the top", -10000}, Step{"scrolled up a bit", -4}}) {
        SCOPED_TRACE(s.what);
        SendMessageW(w.box(), EM_LINESCROLL, 0, s.scrollBefore);
        const bool wasAtEnd = w.AtEnd();
        const LRESULT first = w.FirstVisibleLine();
        const LONG top = w.TopOfView();
        const LRESULT lines = w.LineCount();
        AppendLog(kWrapping, 2);
        const LRESULT added = w.LineCount() - lines;
        EXPECT_GE(added, 3) << "the box must be narrow enough to wrap";
        EXPECT_EQ(w.FirstVisibleLine() - first, wasAtEnd ? added : 0);
        if (!wasAtEnd) {
            EXPECT_EQ(w.TopOfView(), top);
        }
        EXPECT_EQ(w.AtEnd(), wasAtEnd);
    }
    // The wrapped text is still one line of the log.
    auto p = w.Paragraphs();
    EXPECT_EQ(p.back().text.substr(15), kWrapping);
}

namespace {
// Smaller limits for a test, the product's again afterwards.
struct LogBoxLimits {
    LogBoxLimits(int maxLines, int trimLines) { SetLogBoxLimits(maxLines, trimLines); }
    ~LogBoxLimits() { SetLogBoxLimits(0, 0); }
};
}  // namespace

// The trim drops the oldest lines in one block and keeps the newest; the user's view stays on
// its text, at the end, or, where its text went, at the oldest text left; the selection keeps
// what is left of its text.
TEST(LogView, TrimKeepsTheNewestLinesTheViewAndTheSelection) {
    LogBoxLimits limits(40, 10);
    struct Case {
        const char* what;
        int topLine;        // the log line scrolled to the top of the view, -1 for the end
        int selFirst, selLast;  // the selection runs from the start of one line into another
        int topAfter;       // the log line at the top of the view after the trim, -1 for the end
    };
    const Case cases[] = {
        {"at the end", -1, 20, 22, -1},
        {"scrolled up above the trimmed text", 20, 24, 26, 20},
        {"scrolled up inside the trimmed text", 3, 5, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogBoxWindow w(500, 200, true);
        for (int i = 0; i < 40; ++i) AppendRichText(L"line " + std::to_wstring(i), 0x32FF78);
        ASSERT_EQ(w.Paragraphs().size(), 40u) << "nothing trimmed up to the limit";
        auto before = w.Paragraphs();
        CHARRANGE sel{before[static_cast<size_t>(c.selFirst)].start, before[static_cast<size_t>(c.selLast)].start + 4};
        const std::wstring selected =
            w.Text().substr(static_cast<size_t>(sel.cpMin), static_cast<size_t>(sel.cpMax - sel.cpMin));
        // Selecting may scroll the view: the view is set afterwards.
        SendMessageW(w.box(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
        if (c.topLine >= 0) {
            w.ScrollToTop(before[static_cast<size_t>(c.topLine)].start);
        } else {
            SendMessageW(w.box(), EM_LINESCROLL, 0, 1000);
        }
        ASSERT_EQ(w.AtEnd(), c.topLine < 0);

        AppendRichText(L"line 40", 0x32FF78);

        auto after = w.Paragraphs();
        ASSERT_EQ(after.size(), 31u);
        for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(after[i].text, L"line " + std::to_wstring(i + 10));
        if (c.topAfter < 0) {
            EXPECT_TRUE(w.AtEnd());
        } else {
            EXPECT_FALSE(w.AtEnd());
            EXPECT_EQ(w.TopOfView(), after[static_cast<size_t>(c.topAfter - 10)].start);
        }
        // What is left of the selection's text is still selected.
        CHARRANGE now{};
        SendMessageW(w.box(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
        const size_t gone = c.selFirst < 10 ? selected.find(L"line 10") : 0;
        ASSERT_NE(gone, std::wstring::npos);
        EXPECT_EQ(w.Text().substr(static_cast<size_t>(now.cpMin), static_cast<size_t>(now.cpMax - now.cpMin)),
                  selected.substr(gone));
        // The kept lines keep their format, and the box its place: one box in the window, where
        // and as it was. Reading formats moves the selection: last.
        RECT place{};
        GetWindowRect(w.box(), &place);
        MapWindowPoints(nullptr, w.host(), reinterpret_cast<POINT*>(&place), 2);
        EXPECT_EQ(place.left, 5);
        EXPECT_EQ(place.top, 5);
        EXPECT_EQ(place.right - place.left, 500);
        EXPECT_EQ(place.bottom - place.top, 200);
        EXPECT_TRUE(IsWindowVisible(w.box()));
        EXPECT_EQ(FindWindowExW(w.host(), w.box(), nullptr, nullptr), nullptr);
        EXPECT_EQ(FindWindowExW(w.host(), nullptr, nullptr, nullptr), w.box());
        ExpectWholeFormat(w, after.front(), 0x32FF78);
        ExpectWholeFormat(w, after.back(), 0x32FF78);
    }
}

namespace {

struct LogBoxCopy {
    explicit LogBoxCopy(LogBoxCopyForTests copy) { SetLogBoxCopyForTests(copy); }
    ~LogBoxCopy() { SetLogBoxCopyForTests(LogBoxCopyForTests::Normal); }
};

// What a trim leaves for the user: the lines and their colours, the view, the selection.
struct AfterTrim {
    std::vector<std::wstring> lines;
    std::vector<COLORREF> colors;
    bool atEnd = false;
    LONG top = 0;
    CHARRANGE selection{};
    int redone = 0;
    int boxes = 0;
    bool visible = false;
};

// 40 lines in turning colours, a selection and a view as the case sets them, then the 41st
// line with limits of 40 and 10: the trim of the case's copy.
AfterTrim TrimWith(LogBoxCopyForTests copy, int topLine, int selFirst, int selLast) {
    LogBoxCopy seam(copy);
    LogBoxWindow w(500, 200, true);
    const COLORREF colors[] = {0x32FF78, 0xFFFF64, 0x64FFFF, 0xB496FF};
    for (int i = 0; i < 40; ++i) AppendRichText(L"line " + std::to_wstring(i), colors[i % 3]);
    auto before = w.Paragraphs();
    CHARRANGE sel{before[static_cast<size_t>(selFirst)].start, before[static_cast<size_t>(selLast)].start + 4};
    SendMessageW(w.box(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    if (topLine >= 0) {
        w.ScrollToTop(before[static_cast<size_t>(topLine)].start);
    } else {
        SendMessageW(w.box(), EM_LINESCROLL, 0, 1000);
    }
    AppendRichText(L"line 40", colors[3]);

    AfterTrim after;
    after.redone = LogBoxCopiesRedoneForTests();
    after.atEnd = w.AtEnd();
    after.top = w.TopOfView();
    SendMessageW(w.box(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&after.selection));
    for (HWND child = FindWindowExW(w.host(), nullptr, nullptr, nullptr); child;
         child = FindWindowExW(w.host(), child, nullptr, nullptr))
        ++after.boxes;
    after.visible = IsWindowVisible(w.box()) != FALSE;
    // Reading formats moves the selection: last.
    for (const auto& p : w.Paragraphs()) {
        after.lines.push_back(p.text);
        after.colors.push_back(w.ColorAt(p.start));
    }
    return after;
}

}  // namespace

// A copy into the new box that breaks off (a stream error, or a stream that ends early without
// one) loses no line: the trim ends as a trim in place does, with the same lines in their own
// colours, the same view and the same selection. A copy that works is not redone.
TEST(LogView, ATrimWhoseCopyFallsShortEndsAsATrimInPlace) {
    LogBoxLimits limits(40, 10);
    const struct {
        const char* what;
        int topLine, selFirst, selLast;
    } cases[] = {
        {"at the end", -1, 20, 22},
        {"scrolled up above the trimmed text", 20, 24, 26},
        {"scrolled up inside the trimmed text", 3, 5, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AfterTrim inPlace = TrimWith(LogBoxCopyForTests::InPlace, c.topLine, c.selFirst, c.selLast);
        ASSERT_EQ(inPlace.lines.size(), 31u);
        EXPECT_EQ(inPlace.lines.front(), L"line 10");
        EXPECT_EQ(inPlace.lines.back(), L"line 40");
        const struct {
            const char* how;
            LogBoxCopyForTests copy;
            int redone;
        } copies[] = {
            {"a stream error", LogBoxCopyForTests::StreamError, 1},
            {"a stream that ends early", LogBoxCopyForTests::StreamEndsEarly, 1},
            {"a copy that works", LogBoxCopyForTests::Normal, 0},
        };
        for (const auto& k : copies) {
            SCOPED_TRACE(k.how);
            const AfterTrim after = TrimWith(k.copy, c.topLine, c.selFirst, c.selLast);
            EXPECT_EQ(after.redone, k.redone);
            EXPECT_EQ(after.lines, inPlace.lines);
            EXPECT_EQ(after.colors, inPlace.colors);
            EXPECT_EQ(after.atEnd, inPlace.atEnd);
            EXPECT_EQ(after.top, inPlace.top);
            EXPECT_EQ(after.selection.cpMin, inPlace.selection.cpMin);
            EXPECT_EQ(after.selection.cpMax, inPlace.selection.cpMax);
            EXPECT_EQ(after.boxes, 1) << "one box in the window";
            EXPECT_TRUE(after.visible);
        }
    }
}

namespace {
// The host of a box whose right-button notification appends a line, once, and notes whether the
// box still stands right after.
struct AppendingHost {
    static HWND box;
    static WNDPROC previous;
    static int appended;
    static bool standing;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == EN_MSGFILTER &&
            reinterpret_cast<MSGFILTER*>(lp)->msg == WM_RBUTTONUP && appended++ == 0) {
            AppendRichText(L"line 3", 0x32FF78);
            standing = IsWindow(box) != FALSE;
        }
        return CallWindowProcW(previous, hwnd, msg, wp, lp);
    }
};
HWND AppendingHost::box;
WNDPROC AppendingHost::previous;
int AppendingHost::appended;
bool AppendingHost::standing;
}  // namespace

// A line the box's own notification appends (its right-click menu, say) trims the box while the
// control's code still runs further up the stack: that box must live on until it returns.
TEST(LogView, ATrimInsideTheBoxsOwnMessageLeavesThatBoxStanding) {
    LogBoxLimits limits(3, 1);
    LogBoxWindow w;
    HWND box = w.box();
    InstallLogBoxProc(box);
    SendMessageW(box, EM_SETEVENTMASK, 0, SendMessageW(box, EM_GETEVENTMASK, 0, 0) | ENM_MOUSEEVENTS);
    for (int i = 0; i < 3; ++i) AppendRichText(L"line " + std::to_wstring(i), 0x32FF78);
    AppendingHost::box = box;
    AppendingHost::appended = 0;
    AppendingHost::standing = false;
    AppendingHost::previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w.host(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AppendingHost::Proc)));
    SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    SendMessageW(box, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    SetWindowLongPtrW(w.host(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(AppendingHost::previous));
    ASSERT_EQ(AppendingHost::appended, 1) << "the notification came";
    EXPECT_TRUE(AppendingHost::standing);
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p.front().text, L"line 1");
    EXPECT_EQ(p.back().text, L"line 3");
}

// The product's limit: 5000 lines stay whole, the next one drops the oldest thousand.
TEST(LogView, BoxHoldsTheNewestFiveThousandLines) {
    LogBoxWindow w;
    for (int i = 0; i < 5000; ++i) AppendRichText(std::to_wstring(i), 0xFFFF64);
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 5000u);
    EXPECT_EQ(p.front().text, L"0");
    AppendRichText(L"5000", 0xFFFF64);
    p = w.Paragraphs();
    ASSERT_EQ(p.size(), 4001u);
    EXPECT_EQ(p.front().text, L"1000");
    EXPECT_EQ(p.back().text, L"5000");
}

// At the product's limits too: a copy that breaks off still leaves the newest 4,001 lines, each
// in its own colour.
TEST(LogView, AFailingCopyAtTheRealLimitsKeepsTheNewestLinesInTheirColours) {
    LogBoxCopy seam(LogBoxCopyForTests::StreamError);
    LogBoxWindow w;
    const COLORREF colors[] = {0xFFFF64, 0x32FF78, 0x64FFFF};
    for (int i = 0; i < 5000; ++i) AppendRichText(std::to_wstring(i), colors[i % 3]);
    AppendRichText(L"5000", colors[5000 % 3]);
    EXPECT_EQ(LogBoxCopiesRedoneForTests(), 1);
    const auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 4001u);
    for (size_t i = 0; i < p.size(); ++i) {
        ASSERT_EQ(p[i].text, std::to_wstring(i + 1000)) << i;
        ASSERT_EQ(w.ColorAt(p[i].start), colors[(i + 1000) % 3]) << i;
    }
}

// Four threads append at once while the UI thread keeps pumping. Each line must come out
// whole, in its own colour from first to last character, and each thread's lines in order.
TEST(LogView, ConcurrentAppendsNeverInterleave) {
    LogBoxWindow w(900, 300);
    constexpr int kThreads = 4;
    constexpr int kLines = 250;
    std::atomic<int> ready{0}, done{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &ready, &done] {
            ready++;
            while (ready.load() < kThreads) Sleep(0);
            for (int i = 0; i < kLines; ++i) {
                AppendLog(L"worker " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" " +
                              std::wstring(static_cast<size_t>(i % 7) * 3, wchar_t(L'a' + t)),
                          t + 1);
            }
            done++;
        });
    }
    const ULONGLONG give = GetTickCount64() + 60000;
    while (done.load() < kThreads && GetTickCount64() < give) PumpingWait(5);
    for (auto& th : workers) th.join();
    ASSERT_EQ(done.load(), kThreads);

    auto paragraphs = w.Paragraphs();
    ASSERT_EQ(paragraphs.size(), size_t(kThreads * kLines));
    int next[kThreads] = {};
    for (const auto& p : paragraphs) {
        // "[label] HH:MM:SS  worker T line I aaa..."
        int t = -1, i = -1;
        ASSERT_GT(p.text.size(), 15u);
        ASSERT_EQ(swscanf(p.text.c_str() + 15, L"worker %d line %d", &t, &i), 2) << testing::PrintToString(p.text);
        ASSERT_TRUE(t >= 0 && t < kThreads);
        ASSERT_EQ(i, next[t]) << "worker " << t << " out of order";
        next[t]++;
        std::wstring expected = L"worker " + std::to_wstring(t) + L" line " + std::to_wstring(i) + L" " +
                                std::wstring(static_cast<size_t>(i % 7) * 3, wchar_t(L'a' + t));
        ASSERT_EQ(p.text.substr(15), expected);
        ASSERT_EQ(p.text.substr(0, 5), std::wstring(L"[") + LogLevelLabel(t + 1) + L"] ");
        const COLORREF color = LogLevelColor(t + 1);
        ASSERT_EQ(w.ColorAt(p.start), color) << testing::PrintToString(p.text);
        ASSERT_EQ(w.ColorAt(p.start + static_cast<LONG>(p.text.size()) - 1), color) << testing::PrintToString(p.text);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST(LogView, BannerIsFiveUnstampedLinesInLevelColours) {
    LogBoxWindow w;
    WriteBanner(L"Velmo-Bot 后台服务管理", L"2021.12.14.23");
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].text, L"～★　欢迎使用 Velmo-Bot 后台服务管理　★～");
    EXPECT_EQ(p[1].text, L"　当前版本：2021.12.14.23");
    // Who made it and where the user's own guide is: nothing a user cannot reach.
    EXPECT_EQ(p[2].text, L"　作者：VelmoBotRun 项目的开发者");
    EXPECT_EQ(p[3].text, L"　使用说明：程序所在文件夹中的 使用说明.txt");
    EXPECT_EQ(p[4].text, L"～★～～～～～～～～～～～～～～～～～～★～");
    EXPECT_EQ(p[4].text.size(), 22u);
    const COLORREF colors[] = {0xFFFF64, 0x32FF78, 0x64FFFF, 0xB496FF, 0xFFFF64};
    for (size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].text.find(L'['), std::wstring::npos);  // no label, no time stamp
        ExpectWholeFormat(w, p[i], colors[i]);
    }
}

TEST(LogView, BannerTakesTheCaptionAndVersionGiven) {
    LogBoxWindow w;
    WriteBanner(L"X", L"1.0");
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].text, L"～★　欢迎使用 X　★～");
    EXPECT_EQ(p[1].text, L"　当前版本：1.0");
}

TEST(LogView, ConfiguredBoxIsReadOnlyDarkAndUnlimited) {
    LogBoxWindow w;
    EXPECT_TRUE(GetWindowLongPtrW(w.box(), GWL_STYLE) & ES_READONLY);
    EXPECT_FALSE(GetWindowLongPtrW(w.box(), GWL_STYLE) & ES_NOHIDESEL);
    EXPECT_EQ(SendMessageW(w.box(), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF);
    // Setting a colour answers the one before.
    EXPECT_EQ(SendMessageW(w.box(), EM_SETBKGNDCOLOR, 0, 0x4F392B), 0x4F392B);
    EXPECT_EQ(SendMessageW(w.box(), EM_GETTEXTMODE, 0, 0) & TM_RICHTEXT, TM_RICHTEXT);
    SetFocus(w.box());
    SendMessageW(w.box(), WM_CHAR, L'x', 0);
    EXPECT_EQ(w.Text(), L"");
}

TEST(LogView, LogBoxProcDrawsNoFrameAndPassesTheRestOn) {
    LogBoxWindow w(300, 200);
    RECT window{}, client{};
    GetWindowRect(w.box(), &window);
    GetClientRect(w.box(), &client);
    ASSERT_LT(client.right, window.right - window.left) << "the box starts with a border";

    InstallLogBoxProc(w.box());
    GetWindowRect(w.box(), &window);
    GetClientRect(w.box(), &client);
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    RECT r{1, 2, 301, 202};
    EXPECT_EQ(SendMessageW(w.box(), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.bottom, 202);

    InstallLogBoxProc(w.box());  // a second install changes nothing
    AppendLog(L"still a rich edit", 3);
    EXPECT_EQ(SendMessageW(w.box(), EM_GETLINECOUNT, 0, 0), 2);
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 1u);
    ExpectWholeFormat(w, p[0], 0x64FFFF);
}

TEST(LogView, SelectionLengthAndCopy) {
    ClipboardTurn clipboard;
    LogBoxWindow w;
    AppendLog(L"复制这一行", 1);
    CHARRANGE none{3, 3};
    SendMessageW(w.box(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
    EXPECT_EQ(LogSelectionLength(), 0);

    // "复制这一" at the start of the text.
    CHARRANGE some{15, 19};
    SendMessageW(w.box(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&some));
    EXPECT_EQ(LogSelectionLength(), 4);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    CopyLogSelection();
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    std::wstring copied;
    if (data) {
        copied = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    EXPECT_EQ(copied, L"复制这一");

    SetLogBox(nullptr);
    EXPECT_EQ(LogSelectionLength(), 0);
}

// A trim carries the kept lines into the renewed box as rich text: characters that rich text
// spells specially (braces, backslashes, control words, tabs, control characters, characters
// beyond 16 bits) come through exactly.
TEST(LogView, TrimKeepsEveryCharacterOfTheKeptLines) {
    LogBoxLimits limits(4, 1);
    LogBoxWindow w;
    const std::wstring lines[] = {L"zero", L"a {b} \\c\\ \\par d", L"e\tf \u00A0g \uFEFFh \u4E57 \U0001F600 i",
                                  L"j\x01k\x1Fl \u200D \u202E m", L"n"};
    for (const std::wstring& line : lines) AppendRichText(line, 0x32FF78);
    auto p = w.Paragraphs();
    ASSERT_EQ(p.size(), 4u);
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].text, lines[i + 1]) << i;
}
