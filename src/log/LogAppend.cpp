// Appending to the log: lines, raw pieces and the start banner, in the box and in the day file.
#include <string>

#include "log/Log.h"
#include "log/LogBox.h"
#include "log/LogBoxLines.h"
#include "log/LogHistory.h"
#include "ui/UiThread.h"

namespace {

// Where the history could not start, the window is all there is; a failed write later loses
// nothing at first, and the notice says so.
constexpr wchar_t kHistoryNotKept[] = L"～　无法写入日志文件，日志只显示在窗口中　～";
constexpr wchar_t kHistoryWaiting[] = L"～　无法写入日志文件，新的日志行暂存在内存中，有空间后补写　～";
constexpr wchar_t kHistoryResumed[] = L"～　日志文件已恢复写入　～";

// What a piece leaves in the day file: its time, label (none: the text alone) and text.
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
        if (history && history->label) AddLogHistoryLine(*history->time, history->label, history->text);
        if (history && !history->label) AddLogHistoryText(*history->time, history->text);
        if (HWND box = LogBox()) AppendToLogBox(box, piece, cf);
    });
}

// The user hears once that the day file cannot be written; the window's log goes on.
void NoticeUnwritableHistory() {
    switch (TakeLogHistoryNotice()) {
        case LogHistoryNotice::NotKept: AppendLog(kHistoryNotKept, LogWarning); break;
        case LogHistoryNotice::Waiting: AppendLog(kHistoryWaiting, LogWarning); break;
        case LogHistoryNotice::None: break;
    }
}

// Called on the history's writer, which must not wait for the UI thread: the exit stops the
// history from there.
void AnnounceHistoryResumed() {
    PostToUiThread([] { AppendLog(kHistoryResumed, LogSuccess); });
}
const bool resumedAnnounced = (SetLogHistoryResumedCall(&AnnounceHistoryResumed), true);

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
    const std::wstring lines[] = {welcome, version, L"　作者：VelmoBotRun 项目的开发者",
                                  L"　使用说明：程序所在文件夹中的 使用说明.txt", rule};
    // The banner's colours are the levels', but it reports nothing: in the day file, as in the
    // window, it carries no label (a search for 错误 finds no error at every start) and no time.
    const int levels[] = {LogInfo, LogSuccess, LogWarning, LogError, LogInfo};
    const SYSTEMTIME now = LogLocalTime();
    for (int i = 0; i < 5; ++i) {
        HistoryLine history{&now, nullptr, lines[i]};
        AppendPiece(lines[i], LogLevelColor(levels[i]), &history);
    }
    NoticeUnwritableHistory();
}
