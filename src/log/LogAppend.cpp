// Appending to the log: lines, raw pieces and the start banner, in the box and in the day file.
#include <string>

#include "log/Log.h"
#include "log/LogBox.h"
#include "log/LogBoxLines.h"
#include "log/LogHistory.h"
#include "ui/UiThread.h"

namespace {

constexpr wchar_t kHistoryUnwritable[] = L"～　无法写入日志文件，日志只显示在窗口中　～";

// What a piece leaves in the day file: its time, label and text.
struct HistoryLine {
    const SYSTEMTIME* time;
    const wchar_t* label;
    std::wstring_view text;
};

void AppendPiece(std::wstring_view text, COLORREF color, const HistoryLine* history) {
    CHARFORMAT2W cf = ToCharFormat(LogCharFormat{LogLineFace, LogLinePoints, color});
    std::wstring piece(text);
    piece += L"\r\n";

    // Caret, format, insertion and scroll form one unit on the UI thread, so appends from
    // different threads never take each other's colour or place; the day file gets the lines in
    // the same order as the box.
    RunOnUiThread([&] {
        if (history) AddLogHistoryLine(*history->time, history->label, history->text);
        if (HWND box = LogBox()) AppendToLogBox(box, piece, cf);
    });
}

// The user hears once that the day file cannot be written; the window's log goes on.
void NoticeUnwritableHistory() {
    if (TakeLogHistoryNotice()) AppendLog(kHistoryUnwritable, LogWarning);
}

}  // namespace

void AppendRichText(std::wstring_view text, COLORREF color) { AppendPiece(text, color, nullptr); }

void AppendLog(std::wstring_view text, int level) {
    if (text.empty()) return;
    const SYSTEMTIME now = LogLocalTime();
    HistoryLine history{&now, LogLevelLabel(level), text};
    AppendPiece(FormatLogLine(text, level, now), LogLevelColor(level), &history);
    NoticeUnwritableHistory();
}

void WriteBanner(std::wstring_view windowCaption, std::wstring_view versionText) {
    std::wstring welcome = L"～★　欢迎使用 ";
    welcome += windowCaption;
    welcome += L"　★～";
    std::wstring version = L"　当前版本：";
    version += versionText;
    const std::wstring rule = L"～★" + std::wstring(18, L'～') + L"★～";
    // The banner's colours are the levels' in the order 1, 2, 3, 4, 1; the day file names them so.
    const std::wstring lines[] = {welcome, version, L"　作者：Velmo-Bot 开发组", L"　项目主页：https://velmo-bot.example/",
                                  rule};
    const int levels[] = {LogInfo, LogSuccess, LogWarning, LogError, LogInfo};
    const SYSTEMTIME now = LogLocalTime();
    for (int i = 0; i < 5; ++i) {
        HistoryLine history{&now, LogLevelLabel(levels[i]), lines[i]};
        AppendPiece(lines[i], LogLevelColor(levels[i]), &history);
    }
    NoticeUnwritableHistory();
}
