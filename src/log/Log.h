#pragma once
// The coloured, time-stamped log in the main window's rich-edit box.
#include <windows.h>
#include <string>
#include <string_view>

enum LogLevel : int { LogInfo = 1, LogSuccess = 2, LogWarning = 3, LogError = 4 };

int ClampLogLevel(int level);
COLORREF LogLevelColor(int level);
const wchar_t* LogLevelLabel(int level);
// "[label] HH:MM:SS  text", without the line break.
std::wstring FormatLogLine(std::wstring_view text, int level, const SYSTEMTIME& localTime);

// The box every append goes to; null detaches it (appends then do nothing).
void SetLogBox(HWND richEdit);
HWND LogBox();
// Replaces the box's window procedure so no border or scroll bar is drawn.
void InstallLogBoxProc(HWND richEdit);

// Appends one line; empty text adds nothing. Any thread; each append is one unit.
void AppendLog(std::wstring_view text, int level);
// size 0 means 10 points, an empty face "Microsoft Yahei".
void AppendRichText(std::wstring_view text, COLORREF color, int size = 0, std::wstring_view face = {},
                    int effects = 0, int offset = 0);
void WriteBanner(std::wstring_view windowCaption, std::wstring_view versionText);
void ConfigureLogBox(HWND richEdit);
int LogSelectionLength();
void CopyLogSelection();
