// Appending to the log box: lines, raw pieces and the start banner.
#include <string>

#include "log/Log.h"
#include "ui/UiThread.h"

void AppendRichText(std::wstring_view text, COLORREF color, int size, std::wstring_view face, int effects,
                    int offset) {
    LogCharFormat format;
    format.Face = face.empty() ? std::wstring(LogLineFace) : std::wstring(face);
    format.Size = size == 0 ? LogLinePoints : size;
    format.Offset = offset;
    format.Effects = static_cast<uint32_t>(effects);
    format.Color = color;
    CHARFORMAT2W cf = ToCharFormat(format);
    std::wstring piece(text);
    piece += L"\r\n";

    // Caret, format, insertion and scroll form one unit on the UI thread, so appends from
    // different threads never take each other's colour or place.
    RunOnUiThread([&] {
        HWND box = LogBox();
        if (!box) return;
        LRESULT linesBefore = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
        POINT view{};
        SendMessageW(box, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
        GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
        LRESULT end = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
        CHARRANGE caret{static_cast<LONG>(end), static_cast<LONG>(end)};
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece.c_str()));
        LRESULT linesAfter = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
        // Windows leaves the view alone while the box hides its selection (no focus); Wine and a
        // focused box bring the caret into view. Back to the view of before, so the scroll below
        // is always relative to what the user was looking at.
        SendMessageW(box, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
        // Relative to the view: a view at the end stays there, one scrolled up moves along.
        SendMessageW(box, EM_LINESCROLL, 0, linesAfter - linesBefore);
    });
}

void AppendLog(std::wstring_view text, int level) {
    if (text.empty()) return;
    SYSTEMTIME now;
    GetLocalTime(&now);
    AppendRichText(FormatLogLine(text, level, now), LogLevelColor(level));
}

void WriteBanner(std::wstring_view windowCaption, std::wstring_view versionText) {
    std::wstring welcome = L"～★　欢迎使用 ";
    welcome += windowCaption;
    welcome += L"　★～";
    std::wstring version = L"　当前版本：";
    version += versionText;
    std::wstring rule = L"～★" + std::wstring(18, L'～') + L"★～";

    AppendRichText(welcome, LogLevelColor(LogInfo));
    AppendRichText(version, LogLevelColor(LogSuccess));
    AppendRichText(L"　作者：Velmo-Bot 开发组", LogLevelColor(LogWarning));
    AppendRichText(L"　项目主页：https://velmo-bot.example/", LogLevelColor(LogError));
    AppendRichText(rule, LogLevelColor(LogInfo));
}
