#pragma once
// The coloured, time-stamped log in the main window's rich-edit box.
#include <windows.h>
#include <richedit.h>

#include <cstdint>
#include <string>
#include <string_view>

enum LogLevel : int { LogInfo = 1, LogSuccess = 2, LogWarning = 3, LogError = 4 };

int ClampLogLevel(int level);
COLORREF LogLevelColor(int level);
const wchar_t* LogLevelLabel(int level);
// "[label] HH:MM:SS  text", without the line break.
std::wstring FormatLogLine(std::wstring_view text, int level, const SYSTEMTIME& localTime);
// The local time the log's lines and day files go by.
SYSTEMTIME LogLocalTime();

// The face and size of every appended piece.
constexpr const wchar_t* LogLineFace = L"Microsoft Yahei";
constexpr int LogLinePoints = 10;

// The control's automatic text colour.
constexpr COLORREF LogAutoColor = 0xFF000000;

// The character format of one appended piece.
struct LogCharFormat {
    std::wstring Face;
    int32_t Size;  // points
    COLORREF Color;
};
CHARFORMAT2W ToCharFormat(const LogCharFormat& format);

// The box keeps the newest LogBoxMaxLines log lines: past that, the oldest LogBoxTrimLines go
// in one block. A view scrolled up stays on its text, one at the end stays at the end, and a
// selection keeps whatever of its text is left.
constexpr int LogBoxMaxLines = 5000;
constexpr int LogBoxTrimLines = 1000;

// Appends one line, to the box and to the day file (LogHistory.h); empty text adds nothing.
// Any thread; each append is one unit.
void AppendLog(std::wstring_view text, int level);
// A piece for the box alone, in the log lines' face and size.
void AppendRichText(std::wstring_view text, COLORREF color);
// The five banner lines, in the box and in the day file.
void WriteBanner(std::wstring_view windowCaption, std::wstring_view versionText);
