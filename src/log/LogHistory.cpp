// The day files: a queue filled by whoever logs, emptied in batches by one writer thread.
#include "log/LogHistory.h"

#include <atomic>
#include <cwchar>
#include <mutex>
#include <vector>

#include "base/UniqueHandle.h"

namespace {

enum HistoryState : int { HistoryOff, HistoryWriting, HistoryUnwritable };

// Lines wait this long to be written together: the file is current within a fraction of a
// second, and a busy log costs one write per batch instead of one per line.
constexpr DWORD kBatchMs = 200;
// The exit waits at most this long for the last lines.
constexpr DWORD kStopWaitMs = 5000;
constexpr wchar_t kFilePrefix[] = L"VelmoBotRun-";
constexpr wchar_t kFileSuffix[] = L".log";

// The lines of one day, in order.
struct DayChunk {
    SYSTEMTIME day;
    std::string bytes;
};

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

// Days since 1601, or -1 for a date that does not exist.
long long DayNumber(const SYSTEMTIME& day) {
    SYSTEMTIME midnight{};
    midnight.wYear = day.wYear;
    midnight.wMonth = day.wMonth;
    midnight.wDay = day.wDay;
    FILETIME ft;
    if (!SystemTimeToFileTime(&midnight, &ft)) return -1;
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return static_cast<long long>(v.QuadPart / 864000000000ULL);
}

struct History {
    std::atomic<int> state{HistoryOff};
    std::atomic<bool> noticeGiven{false};
    std::wstring folder;
    std::mutex queueLock;
    std::vector<DayChunk> queue;  // under queueLock
    UniqueHandle wake;            // auto-reset: the queue got its first line
    UniqueHandle stop;            // manual-reset
    UniqueHandle writer;
    // The writer's own; touched elsewhere only while no writer runs.
    UniqueFile file;
    SYSTEMTIME fileDay{};
};
History history;

bool OpenDayFile(const SYSTEMTIME& day) {
    history.file.reset();
    CreateDirectoryW(history.folder.c_str(), nullptr);
    std::wstring path = history.folder + L"\\" + LogHistoryFileName(day);
    // Shared for reading and writing, so the user can open it in an editor while we append.
    UniqueFile file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart == 0) {
        static const char kBom[] = "\xEF\xBB\xBF";
        DWORD written = 0;
        if (!WriteFile(file.get(), kBom, 3, &written, nullptr) || written != 3) return false;
    }
    history.file = std::move(file);
    history.fileDay = day;
    return true;
}

void WriteChunks(const std::vector<DayChunk>& chunks) {
    for (const DayChunk& chunk : chunks) {
        if (history.state != HistoryWriting) return;
        if (!history.file || !SameDay(chunk.day, history.fileDay)) {
            if (!OpenDayFile(chunk.day)) {
                history.state = HistoryUnwritable;
                return;
            }
        }
        DWORD written = 0;
        if (!WriteFile(history.file.get(), chunk.bytes.data(), static_cast<DWORD>(chunk.bytes.size()), &written,
                       nullptr) ||
            written != chunk.bytes.size()) {
            history.state = HistoryUnwritable;
            return;
        }
    }
}

DWORD WINAPI WriterMain(void*) {
    bool stopping = false;
    while (!stopping) {
        HANDLE events[] = {history.stop.get(), history.wake.get()};
        stopping = WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1;
        // A first line came: give the lines that follow it a moment to join the batch.
        if (!stopping) stopping = WaitForSingleObject(history.stop.get(), kBatchMs) != WAIT_TIMEOUT;
        std::vector<DayChunk> batch;
        {
            std::lock_guard<std::mutex> lock(history.queueLock);
            batch.swap(history.queue);
        }
        WriteChunks(batch);
    }
    // Once, at the end: on disk at exit, without a flush per line on the way.
    if (history.file) FlushFileBuffers(history.file.get());
    history.file.reset();
    return 0;
}

unsigned Digits(const wchar_t* p, int count, bool* ok) {
    unsigned v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < L'0' || p[i] > L'9') *ok = false;
        v = v * 10 + static_cast<unsigned>(p[i] - L'0');
    }
    return v;
}

bool ParseDayFileName(const std::wstring& name, SYSTEMTIME* day) {
    // "VelmoBotRun-" (12), "YYYY-MM-DD" (10), ".log" (4)
    if (name.size() != 26 || _wcsnicmp(name.c_str(), kFilePrefix, 12) != 0 || _wcsicmp(name.c_str() + 22, kFileSuffix) != 0)
        return false;
    const wchar_t* p = name.c_str() + 12;
    bool ok = p[4] == L'-' && p[7] == L'-';
    *day = SYSTEMTIME{};
    day->wYear = static_cast<WORD>(Digits(p, 4, &ok));
    day->wMonth = static_cast<WORD>(Digits(p + 5, 2, &ok));
    day->wDay = static_cast<WORD>(Digits(p + 8, 2, &ok));
    return ok;
}

void DeleteOldDayFiles(const std::wstring& folder, const SYSTEMTIME& today) {
    const long long oldestKept = DayNumber(today) - LogHistoryKeepDays;
    WIN32_FIND_DATAW found;
    UniqueFind search(FindFirstFileW((folder + L"\\" + kFilePrefix + L"*" + kFileSuffix).c_str(), &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // Only names of our own pattern: VelmoBotRun-YYYY-MM-DD.log.
        SYSTEMTIME day{};
        if (!ParseDayFileName(found.cFileName, &day)) continue;
        const long long number = DayNumber(day);
        if (number >= 0 && number < oldestKept) DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search.get(), &found));
}

}  // namespace

std::wstring LogHistoryFileName(const SYSTEMTIME& day) {
    wchar_t name[64];
    swprintf(name, 64, L"%ls%04u-%02u-%02u%ls", kFilePrefix, day.wYear % 10000u, day.wMonth % 100u, day.wDay % 100u,
             kFileSuffix);
    return name;
}

std::string FormatLogHistoryLine(const SYSTEMTIME& t, std::wstring_view label, std::wstring_view text) {
    wchar_t stamp[32];
    swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u [", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
             t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
    std::wstring line = stamp;
    line += label;
    line += L"] ";
    // One line each in the file, whatever the text holds.
    for (wchar_t c : text) line += (c == L'\r' || c == L'\n') ? L' ' : c;
    line += L"\r\n";
    const int wide = static_cast<int>(line.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, line.data(), wide, &out[0], bytes, nullptr, nullptr);
    return out;
}

bool StartLogHistory(const std::wstring& folder) {
    StopLogHistory();
    history.folder = folder;
    history.noticeGiven = false;
    SYSTEMTIME today;
    GetLocalTime(&today);
    DeleteOldDayFiles(folder, today);
    if (!OpenDayFile(today)) {
        history.state = HistoryUnwritable;
        return false;
    }
    history.wake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    history.stop.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    history.state = HistoryWriting;
    if (history.wake && history.stop) history.writer.reset(CreateThread(nullptr, 0, WriterMain, nullptr, 0, nullptr));
    if (!history.writer) {
        history.file.reset();
        history.state = HistoryUnwritable;
        return false;
    }
    return true;
}

void StopLogHistory() {
    if (history.writer) {
        SetEvent(history.stop.get());
        // A writer stuck on a dead disk is left behind rather than holding up the exit.
        WaitForSingleObject(history.writer.get(), kStopWaitMs);
        history.writer.reset();
    }
    history.state = HistoryOff;
    std::lock_guard<std::mutex> lock(history.queueLock);
    history.queue.clear();
}

bool AddLogHistoryLine(const SYSTEMTIME& localTime, std::wstring_view label, std::wstring_view text) {
    const int state = history.state;
    if (state == HistoryOff) return true;
    if (state == HistoryUnwritable) return false;
    std::string bytes = FormatLogHistoryLine(localTime, label, text);
    bool first;
    {
        std::lock_guard<std::mutex> lock(history.queueLock);
        first = history.queue.empty();
        if (first || !SameDay(history.queue.back().day, localTime)) history.queue.push_back({localTime, {}});
        history.queue.back().bytes += bytes;
    }
    if (first) SetEvent(history.wake.get());
    return true;
}

bool TakeLogHistoryNotice() {
    return history.state == HistoryUnwritable && !history.noticeGiven.exchange(true);
}
