// The day files on disk: their names, the deletion of old ones and the cut back of a short write.
#include "log/DayFiles.h"

#include <cwchar>

#include "base/UniqueHandle.h"
#include "log/LogHistory.h"

namespace {
constexpr wchar_t kFilePrefix[] = L"VelmoBotRun-";
constexpr wchar_t kFileSuffix[] = L".log";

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
}  // namespace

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

std::wstring LogHistoryFileName(const SYSTEMTIME& day) {
    wchar_t name[64];
    swprintf(name, 64, L"%ls%04u-%02u-%02u%ls", kFilePrefix, day.wYear % 10000u, day.wMonth % 100u, day.wDay % 100u,
             kFileSuffix);
    return name;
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

// Moves the end of the file at path back to size.
bool CutFileTo(const std::wstring& path, LONGLONG size) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER at;
    at.QuadPart = size;
    return file && SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}
