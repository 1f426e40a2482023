#pragma once
// The log's history on disk: every log line also goes to a day file in a folder beside the
// executable, "VelmoBotRun-YYYY-MM-DD.log", UTF-8 with a byte-order mark, one line each.
// Lines are queued and written in batches by a thread of the history's own, so a slow disk
// never holds up the thread that logs.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// Day files older than this many days are deleted when the history starts and at each day change.
constexpr int LogHistoryKeepDays = 30;
// Lines that could not be written wait for the next try, the newest this many of them; the
// oldest go first, and the day file says how many went once it can be written again.
constexpr size_t LogHistoryMaxWaitingLines = 10000;
// A write that failed is tried again with the next lines, and after this long at the latest.
constexpr DWORD LogHistoryRetryMs = 10000;

// "VelmoBotRun-YYYY-MM-DD.log" for the day of the given time.
std::wstring LogHistoryFileName(const SYSTEMTIME& day);
// "YYYY-MM-DD HH:MM:SS [label] text" and CR LF, in UTF-8; line breaks in the text become spaces.
std::string FormatLogHistoryLine(const SYSTEMTIME& localTime, std::wstring_view label, std::wstring_view text);
// The text alone and CR LF, in UTF-8, as the window shows a line without label and time.
std::string FormatLogHistoryText(std::wstring_view text);
// The text of the line that stands where lines could not be written.
std::wstring LogHistoryGapText(size_t lostLines);

// Deletes the day files older than LogHistoryKeepDays in folder, creates the folder when it is
// missing, opens today's file and starts the writer. False when the file cannot be written;
// the history then keeps nothing until the next start.
bool StartLogHistory(const std::wstring& folder);
// Takes no more lines, writes what is queued, flushes it to disk and closes the file. Bounded:
// a writer stuck on a dead disk is left behind with what it holds, and never meets a later start.
void StopLogHistory();

// Queues one line for the day file of its time. False only when the history is started but
// cannot be written; with no history started it keeps nothing and answers true.
bool AddLogHistoryLine(const SYSTEMTIME& localTime, std::wstring_view label, std::wstring_view text);
// The same for a line without label and time (the banner's), in the file of localTime's day.
bool AddLogHistoryText(const SYSTEMTIME& localTime, std::wstring_view text);

// What the user is to hear of the day file.
enum class LogHistoryNotice {
    None,
    // The history could not start: nothing is kept until the next start.
    NotKept,
    // A write failed: the lines wait for room.
    Waiting,
};
// Each notice once: NotKept once per start, Waiting once per failure after the file was written.
LogHistoryNotice TakeLogHistoryNotice();
// Called on the history's writer thread when writing works again after Waiting was told. Must
// not wait for the thread that logs; null for none.
using LogHistoryResumedCall = void (*)();
void SetLogHistoryResumedCall(LogHistoryResumedCall call);
