// The day files' queue, filled by whoever logs and emptied in batches by one writer thread (the
// files' names, pruning and cut-back: DayFiles.cpp).
#include "log/LogHistory.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <deque>
#include <memory>
#include <mutex>

#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/DayFileWrite.h"
#include "log/DayFiles.h"

namespace {

// Lines wait this long to be written together: the file is current within a fraction of a
// second, and a busy log costs one write per batch instead of one per line.
constexpr DWORD kBatchMs = 200;
// The exit waits at most this long for the last lines.
constexpr DWORD kStopWaitMs = 5000;
// An idle writer still looks at the clock this often, so a day change is not missed when the
// clock is set or the day is shorter or longer than 24 hours.
constexpr DWORD kLongestSleepMs = 3600 * 1000;
constexpr char kBom[] = "\xEF\xBB\xBF";

std::atomic<LogHistoryResumedCall> resumedCall{nullptr};

struct QueuedLine {
    SYSTEMTIME time;
    std::string bytes;
};

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// One start of the history. The writer thread owns it with the history, so a writer that
// outlives its stop keeps its own queue, file and events, and a later start gets new ones.
struct Run {
    std::wstring folder;
    UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};  // the queue got its first line
    UniqueHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};

    std::mutex lock;
    std::deque<QueuedLine> queue;  // under lock, oldest first
    bool accepting = true;         // under lock: false once stopped, or when nothing can be written
    size_t lost = 0;               // under lock: lines dropped since the last gap line written
    bool wakeSet = false;          // under lock: the writer has been woken for what is queued
    SYSTEMTIME lastLost{};         // under lock: the time of the newest of them

    std::atomic<bool> notKept{false};  // the start failed: nothing is kept
    // A write failed (Failed), the user has been told (Told); back to Fine once a write works.
    enum : int { Fine, Failed, Told };
    std::atomic<int> writing{Fine};
    std::atomic<bool> notKeptTold{false};

    // The writer's own; touched elsewhere only before the writer starts.
    UniqueFile file;
    std::wstring filePath;
    SYSTEMTIME fileDay{};
    long long prunedFor = -1;  // the day the old files were last deleted for
    LONGLONG cutTo = -1;       // a cut back that failed: the file must end there before more is written
    bool failing = false;      // the last write failed: try again soon
};

// The history started last, and its writer; both under historyLock.
std::mutex historyLock;
std::shared_ptr<Run> current;
UniqueHandle currentWriter;

std::shared_ptr<Run> CurrentRun() {
    std::lock_guard<std::mutex> guard(historyLock);
    return current;
}

// Past the bound the oldest lines go, counted.
void DropOldest(Run& run) {
    while (run.queue.size() > LogHistoryMaxWaitingLines) {
        run.lastLost = run.queue.front().time;
        run.queue.pop_front();
        ++run.lost;
    }
}

// Appends whole lines or nothing: after a short write the file is cut back to where it ended,
// so a full disk never leaves half a line (half a character) behind.
bool AppendWhole(Run& run, const std::string& bytes) {
    if (run.cutTo >= 0) {
        if (!CutFileTo(run.filePath, run.cutTo)) return false;
        run.cutTo = -1;
    }
    LARGE_INTEGER end{};
    if (!GetFileSizeEx(run.file.get(), &end)) return false;
    const DWORD size = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    const bool ok = WriteDayFile(run.file.get(), bytes.data(), size, &written) && written == size;
    if (!ok && !CutFileTo(run.filePath, end.QuadPart)) run.cutTo = end.QuadPart;
    return ok;
}

// Makes day's file the one written to; a day later than any before first deletes the files
// that are now too old.
bool OpenDayFile(Run& run, const SYSTEMTIME& day) {
    run.file.reset();
    const long long number = DayNumber(day);
    if (number > run.prunedFor) {
        DeleteOldDayFiles(run.folder, day);
        run.prunedFor = number;
    }
    CreateDirectoryW(run.folder.c_str(), nullptr);
    std::wstring path = run.folder + L"\\" + LogHistoryFileName(day);
    // Shared for reading and writing, so the user can open it in an editor while we append.
    UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    run.file = std::move(file);
    run.filePath = std::move(path);
    run.fileDay = day;
    run.cutTo = -1;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(run.file.get(), &size) && size.QuadPart == 0 && !AppendWhole(run, kBom)) {
        run.file.reset();
        return false;
    }
    return true;
}

// A failure is told once; once writing works again after that, the user hears that too. One that
// mends before it was told is never told.
void NoteWrite(Run& run, bool ok) {
    if (!ok) {
        int fine = Run::Fine;
        run.writing.compare_exchange_strong(fine, Run::Failed);
        return;
    }
    int failed = Run::Failed;
    if (run.writing.compare_exchange_strong(failed, Run::Fine)) return;
    int told = Run::Told;
    if (run.writing.compare_exchange_strong(told, Run::Fine))
        if (LogHistoryResumedCall call = resumedCall.load()) call();
}

// Writes what is queued, each day's lines to that day's file in one write, after a line that
// says how many were lost when any were. What cannot be written goes back to the queue.
void WriteQueued(Run& run) {
    std::deque<QueuedLine> batch;
    size_t lost = 0;
    {
        std::lock_guard<std::mutex> guard(run.lock);
        batch.swap(run.queue);
        run.wakeSet = false;
        lost = run.lost;
        if (lost > 0) {
            batch.push_front({run.lastLost, FormatLogHistoryLine(run.lastLost, LogLevelLabel(LogWarning),
                                                                 LogHistoryGapText(lost))});
        }
    }
    if (batch.empty()) return;
    size_t done = 0;
    bool ok = true;
    while (done < batch.size()) {
        const SYSTEMTIME& day = batch[done].time;
        size_t end = done;
        std::string bytes;
        for (; end < batch.size() && SameDay(batch[end].time, day); ++end) bytes += batch[end].bytes;
        if ((!run.file || !SameDay(day, run.fileDay)) && !OpenDayFile(run, day)) {
            ok = false;
            break;
        }
        if (!AppendWhole(run, bytes)) {
            ok = false;
            break;
        }
        done = end;
    }
    run.failing = !ok;
    NoteWrite(run, ok);
    std::lock_guard<std::mutex> guard(run.lock);
    if (lost > 0 && done > 0) run.lost -= lost;
    if (!ok) {
        // The gap line is made anew, with the count of its time, when it was not written.
        const size_t from = lost > 0 && done == 0 ? 1 : done;
        run.queue.insert(run.queue.begin(), std::make_move_iterator(batch.begin() + static_cast<long>(from)),
                         std::make_move_iterator(batch.end()));
        DropOldest(run);
    }
}

// A new day begins its file at midnight, and the files now too old go, also when nothing is logged.
void FollowTheClock(Run& run) {
    const SYSTEMTIME today = LogLocalTime();
    if (run.file && DayNumber(today) <= DayNumber(run.fileDay)) return;
    if (!OpenDayFile(run, today)) {
        run.failing = true;
        NoteWrite(run, false);
    }
}

DWORD MillisecondsToMidnight() {
    const SYSTEMTIME now = LogLocalTime();
    const DWORD passed = ((now.wHour * 60u + now.wMinute) * 60u + now.wSecond) * 1000u + now.wMilliseconds;
    const DWORD day = 24u * 3600u * 1000u;
    return passed < day ? day - passed : 0;
}

DWORD WINAPI WriterMain(void* param) {
    std::unique_ptr<std::shared_ptr<Run>> owned(static_cast<std::shared_ptr<Run>*>(param));
    const std::shared_ptr<Run> run = *owned;
    owned.reset();
    bool stopping = false;
    while (!stopping) {
        DWORD sleep = std::min(MillisecondsToMidnight() + 100, kLongestSleepMs);
        if (run->failing) sleep = std::min(sleep, LogHistoryRetryMs);
        HANDLE events[] = {run->stop.get(), run->wake.get()};
        const DWORD woke = WaitForMultipleObjects(2, events, FALSE, sleep);
        stopping = woke != WAIT_OBJECT_0 + 1 && woke != WAIT_TIMEOUT;
        // A first line came: give the lines that follow it a moment to join the batch.
        if (woke == WAIT_OBJECT_0 + 1) stopping = WaitForSingleObject(run->stop.get(), kBatchMs) != WAIT_TIMEOUT;
        // Stopped: nothing more is queued, so this batch is the last.
        WriteQueued(*run);
        if (!stopping) FollowTheClock(*run);
    }
    // Once, at the end: on disk at exit, without a flush per line on the way.
    if (run->file) FlushFileBuffers(run->file.get());
    run->file.reset();
    return 0;
}

std::string LineBytes(std::wstring line, std::wstring_view text) {
    // One line each in the file, whatever the text holds.
    for (wchar_t c : text) line += (c == L'\r' || c == L'\n') ? L' ' : c;
    line += L"\r\n";
    return Utf16ToUtf8(line);
}

}  // namespace

std::string FormatLogHistoryLine(const SYSTEMTIME& t, std::wstring_view label, std::wstring_view text) {
    wchar_t stamp[32];
    swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u [", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
             t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
    std::wstring line = stamp;
    line += label;
    line += L"] ";
    return LineBytes(std::move(line), text);
}

std::string FormatLogHistoryText(std::wstring_view text) { return LineBytes(std::wstring(), text); }

std::wstring LogHistoryGapText(size_t lostLines) {
    return L"～　" + std::to_wstring(lostLines) + L" 行日志无法写入日志文件，已丢失　～";
}

bool StartLogHistory(const std::wstring& folder) {
    StopLogHistory();
    auto run = std::make_shared<Run>();
    run->folder = folder;
    const SYSTEMTIME today = LogLocalTime();
    bool ok = OpenDayFile(*run, today) && run->wake && run->stop;
    UniqueHandle writer;
    if (ok) {
        auto* param = new std::shared_ptr<Run>(run);
        writer.reset(CreateThread(nullptr, 0, WriterMain, param, 0, nullptr));
        if (!writer) delete param;
        ok = writer.valid();
    }
    if (!ok) {
        // Nothing is kept until the next start; the user hears of it once.
        run->file.reset();
        run->accepting = false;
        run->notKept = true;
    }
    std::lock_guard<std::mutex> guard(historyLock);
    current = std::move(run);
    currentWriter = std::move(writer);
    return ok;
}

void StopLogHistory() {
    std::shared_ptr<Run> run;
    UniqueHandle writer;
    {
        std::lock_guard<std::mutex> guard(historyLock);
        run = std::move(current);
        current.reset();
        writer = std::move(currentWriter);
    }
    if (!run) return;
    {
        // Every line queued from here on is refused, so the writer's last batch holds them all.
        std::lock_guard<std::mutex> guard(run->lock);
        run->accepting = false;
    }
    if (!writer) return;
    SetEvent(run->stop.get());
    // A writer stuck on a dead disk is left behind rather than holding up the exit; it keeps
    // its own state until it ends.
    WaitForSingleObject(writer.get(), kStopWaitMs);
}

namespace {

bool AddBytes(const SYSTEMTIME& localTime, std::string bytes) {
    const std::shared_ptr<Run> run = CurrentRun();
    if (!run) return true;
    bool wake;
    {
        std::lock_guard<std::mutex> guard(run->lock);
        if (!run->accepting) return !run->notKept;
        run->queue.push_back({localTime, std::move(bytes)});
        DropOldest(*run);
        // The first line since the writer took the queue wakes it; lines a failed write left
        // behind go with it.
        wake = !run->wakeSet;
        run->wakeSet = true;
    }
    if (wake) SetEvent(run->wake.get());
    return true;
}

}  // namespace

bool AddLogHistoryLine(const SYSTEMTIME& localTime, std::wstring_view label, std::wstring_view text) {
    return AddBytes(localTime, FormatLogHistoryLine(localTime, label, text));
}

bool AddLogHistoryText(const SYSTEMTIME& localTime, std::wstring_view text) {
    return AddBytes(localTime, FormatLogHistoryText(text));
}

LogHistoryNotice TakeLogHistoryNotice() {
    const std::shared_ptr<Run> run = CurrentRun();
    if (!run) return LogHistoryNotice::None;
    if (run->notKept) return run->notKeptTold.exchange(true) ? LogHistoryNotice::None : LogHistoryNotice::NotKept;
    int failed = Run::Failed;
    return run->writing.compare_exchange_strong(failed, Run::Told) ? LogHistoryNotice::Waiting : LogHistoryNotice::None;
}

void SetLogHistoryResumedCall(LogHistoryResumedCall call) { resumedCall = call; }
