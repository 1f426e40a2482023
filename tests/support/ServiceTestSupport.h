#pragma once
// Helpers for the tests of service control: folders with fixtures in them, the fixtures'
// behaviour and event files, waits that keep this (UI) thread's messages flowing, and the log
// box read back as (level, text) lines.
#include <windows.h>
#include <richedit.h>
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "support/WaitUntil.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "log/LogBox.h"
#include "services/ProcessTree.h"
#include "services/ServiceState.h"
#include "services/ServiceTimings.h"
#include "timing/PumpingWait.h"
#include "timing/PumpingWaitTestHooks.h"

namespace svctest {

inline std::wstring BinDirectory() {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH * 4);
    std::wstring path(buf, n);
    return path.substr(0, path.find_last_of(L'\\'));
}

inline std::string Utf8(const std::wstring& text) { return Utf16ToUtf8(text); }

inline std::wstring Wide(const std::string& bytes) { return Utf8ToUtf16(bytes); }

inline bool WriteFileText(const std::wstring& path, const std::wstring& text) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return false;
    std::string bytes = Utf8(text);
    DWORD written = 0;
    return WriteFile(f.get(), bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
}

inline std::wstring ReadFileText(const std::wstring& path) {
    UniqueFile f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return {};
    std::string bytes;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(f.get(), buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    return Wide(bytes);
}

// Waits for a process handle to be signalled, dispatching messages meanwhile.
inline bool WaitForProcessEnd(HANDLE process, int timeoutMs) {
    return WaitUntil([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeoutMs);
}

// Waits until the thread of window, in whatever process, has handled every request to show,
// hide or move it made before (ShowWindowAsync hands its change to that thread): a move of our
// own, queued behind them, has then happened. False when it did not within timeoutMs.
inline bool WaitForWindowRequests(HWND window, int timeoutMs) {
    RECT before{};
    if (!GetWindowRect(window, &before)) return false;
    if (!SetWindowPos(window, nullptr, before.left + 1, before.top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_ASYNCWINDOWPOS))
        return false;
    return WaitUntil([&] {
        RECT now{};
        return GetWindowRect(window, &now) && now.left != before.left;
    }, timeoutMs);
}

// True when nothing this test process started, nor anything started by that, still runs.
inline bool OwnDescendantsEnded() {
    std::optional<uint64_t> created = ProcessCreationTime(GetCurrentProcessId());
    return created && OpenDescendants(GetCurrentProcessId(), *created).empty();
}

// Ends a process from outside, as a crash would, and waits for its end.
inline void KillAndWait(uint32_t pid) {
    UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
    if (!p) return;
    TerminateProcess(p.get(), 1);
    WaitForSingleObject(p.get(), 5000);
}

inline DWORD ExitCodeOf(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    return code;
}

inline UniqueHandle OpenForWatching(uint32_t pid) {
    return UniqueHandle(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
}

// Makes pid the slot's process, identity and all, as a launch would.
inline void RecordService(ServiceSlot& slot, uint32_t pid) {
    slot.ProcessId = pid;
    slot.CreationTime = ProcessCreationTime(pid).value_or(0);
}

// A fixture's events: "<pid> <event>" lines.
struct FixtureEvent {
    uint32_t Pid;
    std::wstring Text;
};

inline std::vector<FixtureEvent> ReadEvents(const std::wstring& path) {
    std::vector<FixtureEvent> events;
    std::wstring text = ReadFileText(path);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        size_t space = line.find(L' ');
        if (space != std::wstring::npos)
            events.push_back({(uint32_t)wcstoul(line.c_str(), nullptr, 10), line.substr(space + 1)});
        pos = end + 2;
    }
    return events;
}

inline size_t CountEvents(const std::vector<FixtureEvent>& events, const std::wstring& prefix) {
    size_t n = 0;
    for (const auto& e : events)
        if (e.Text.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

inline bool HasEvent(const std::vector<FixtureEvent>& events, const std::wstring& text) {
    for (const auto& e : events)
        if (e.Text == text) return true;
    return false;
}

// The id of the first process that wrote an event starting with prefix; 0 when none did.
inline uint32_t PidOfEvent(const std::vector<FixtureEvent>& events, const std::wstring& prefix) {
    for (const auto& e : events)
        if (e.Text.compare(0, prefix.size(), prefix) == 0) return e.Pid;
    return 0;
}

// A fresh folder under %TEMP% (the suffix lets a test put awkward characters in its name).
// Every process that wrote an event file in it is ended, and the folder removed, at the end.
class FixtureFolder {
public:
    explicit FixtureFolder(const std::wstring& suffix = L"") {
        static LONG counter = 0;
        path_ = TempFolder() + L"velmo-svc-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(InterlockedIncrement(&counter)) + suffix;
        // Process ids come round again: what a killed run left under this name goes first.
        if (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS) {
            RemoveTree(path_);
            CreateDirectoryW(path_.c_str(), nullptr);
        }
    }
    ~FixtureFolder() {
        EndProcesses();
        RemoveTree(path_);
    }
    FixtureFolder(const FixtureFolder&) = delete;
    FixtureFolder& operator=(const FixtureFolder&) = delete;

    const std::wstring& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }

    // Copies a built fixture (e.g. "svc_console.exe") in, under another name if given.
    std::wstring Add(const std::wstring& fixture, const std::wstring& as = L"") const {
        std::wstring target = *this / (as.empty() ? fixture : as);
        // The test that starts it fails later; the reason is said here.
        if (!CopyFileW((BinDirectory() + L"\\" + fixture).c_str(), target.c_str(), FALSE))
            std::fprintf(stderr, "cannot copy %ls to %ls: error %lu\n", fixture.c_str(), target.c_str(), GetLastError());
        return target;
    }
    // "<stem>.behaviour" beside the exe named stem.
    void Behave(const std::wstring& stem, const std::wstring& text) const { WriteFileText(*this / (stem + L".behaviour"), text); }
    std::vector<FixtureEvent> Events(const std::wstring& stem) const { return ReadEvents(*this / (stem + L".events")); }

    // Ends every process whose image lies in this folder or that wrote an event in it. Under
    // Wine a child left running also holds the test's output pipe open, so this matters.
    void EndProcesses() const {
        for (int round = 0; round < 5; ++round) {
            std::vector<uint32_t> pids = ProcessesOfFolder();
            for (uint32_t pid : ProcessesWithEvents()) pids.push_back(pid);
            bool any = false;
            for (uint32_t pid : pids) {
                if (pid == GetCurrentProcessId()) continue;
                UniqueHandle p(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid));
                if (p && WaitForSingleObject(p.get(), 0) == WAIT_TIMEOUT && TerminateProcess(p.get(), 9)) {
                    WaitForSingleObject(p.get(), 2000);
                    any = true;
                }
            }
            if (!any) break;
        }
        EndOwnDescendants();
    }

    // Whatever this test process started and still runs, console hosts included: a console
    // host whose client was ended while it was still starting may otherwise wait on forever.
    static void EndOwnDescendants() {
        std::optional<uint64_t> created = ProcessCreationTime(GetCurrentProcessId());
        if (!created) return;
        std::vector<OpenedProcess> descendants = OpenDescendants(GetCurrentProcessId(), *created);
        for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) {
            TerminateProcess(it->Handle.get(), 9);
            WaitForSingleObject(it->Handle.get(), 2000);
        }
    }

    // True once every process running from this folder has written its first event: a launch's
    // own wait may end before a busy machine has let the program write it.
    bool ProcessesStarted() const {
        const std::vector<uint32_t> written = ProcessesWithEvents();
        for (uint32_t pid : ProcessesOfFolder())
            if (std::find(written.begin(), written.end(), pid) == written.end()) return false;
        return true;
    }

    std::vector<uint32_t> ProcessesOfFolder() const {
        std::vector<uint32_t> pids;
        UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
        if (!snapshot) return pids;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        const std::wstring prefix = path_ + L"\\";
        for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
            UniqueHandle p(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
            if (!p) continue;
            wchar_t image[MAX_PATH * 4];
            DWORD size = MAX_PATH * 4;
            if (!QueryFullProcessImageNameW(p.get(), 0, image, &size)) continue;
            if (CompareStringOrdinal(image, (int)std::min<size_t>(size, prefix.size()), prefix.c_str(), (int)prefix.size(),
                                     TRUE) == CSTR_EQUAL)
                pids.push_back(entry.th32ProcessID);
        }
        return pids;
    }

    // The ids of every process that wrote an event in this folder, once per event.
    std::vector<uint32_t> ProcessesWithEvents() const {
        std::vector<uint32_t> pids;
        WIN32_FIND_DATAW found;
        UniqueFind find(FindFirstFileW((*this / L"*.events").c_str(), &found));
        if (find) {
            do {
                for (const auto& e : ReadEvents(*this / found.cFileName)) pids.push_back(e.Pid);
            } while (FindNextFileW(find.get(), &found));
        }
        return pids;
    }

private:
    static void RemoveTree(const std::wstring& dir) {
        WIN32_FIND_DATAW found;
        UniqueFind find(FindFirstFileW((dir + L"\\*").c_str(), &found));
        if (find) {
            do {
                std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                std::wstring full = dir + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(find.get(), &found));
        }
        find.reset();
        RemoveDirectoryW(dir.c_str());
    }

    std::wstring path_;
};

// A wait as PumpingWait does it, for the hook below, which stands in for PumpingWait itself.
inline void DispatchingWait(int32_t ms) {
    const ULONGLONG end = GetTickCount64() + (ULONGLONG)(ms > 0 ? ms : 0);
    for (ULONGLONG now; (now = GetTickCount64()) < end;) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)(end - now), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

// A launch waits its LaunchSettleMs and then looks at what it launched: a console to hide, a
// process alive or gone. On a busy machine a fixture may not have begun by then, or one that
// ends at once may not have ended yet, and the look would see a matter of luck. While this
// lives, every launch's wait lasts its time and then until ready() holds (30 s at most), so the
// look sees what the test means it to: the fixture's own first event, or its end. Other waits
// are left as they are, except that a wait ended early by the exit now runs its full time.
class LaunchLooksWhen {
public:
    explicit LaunchLooksWhen(std::function<bool()> ready) {
        Ready() = std::move(ready);
        SetPumpingWaitHookForTests(&Wait);
    }
    ~LaunchLooksWhen() {
        SetPumpingWaitHookForTests(nullptr);
        Ready() = nullptr;
    }
    LaunchLooksWhen(const LaunchLooksWhen&) = delete;
    LaunchLooksWhen& operator=(const LaunchLooksWhen&) = delete;

private:
    static std::function<bool()>& Ready() {
        static std::function<bool()> ready;
        return ready;
    }
    static void Wait(int32_t ms) {
        DispatchingWait(ms);
        if (ms != Timings().LaunchSettleMs) return;
        for (const ULONGLONG end = GetTickCount64() + 30000; !Ready()() && GetTickCount64() < end;) DispatchingWait(20);
    }
};

// A process started by the test itself (not through the code under test), with its handle.
struct StartedProcess {
    uint32_t Pid = 0;
    UniqueHandle Handle;
};

inline StartedProcess StartProcess(const std::wstring& exe, DWORD flags = 0, bool hidden = true) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (hidden) {
        si.dwFlags = STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION pi{};
    std::wstring dir = exe.substr(0, exe.find_last_of(L'\\'));
    StartedProcess started;
    if (!CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, flags, nullptr, dir.c_str(), &si, &pi)) {
        // The test fails on the missing id; the reason is said here.
        std::fprintf(stderr, "cannot start %ls: error %lu\n", exe.c_str(), GetLastError());
    } else {
        started.Pid = pi.dwProcessId;
        started.Handle.reset(pi.hProcess);
        UniqueHandle thread(pi.hThread);
        // A fixture ended while it is still starting can leave Wine's console host for it
        // waiting forever (and holding the test's output open): wait for its first event.
        const std::wstring events = exe.substr(0, exe.find_last_of(L'.')) + L".events";
        if (exe.size() > 4 && exe.compare(exe.size() - 4, 4, L".exe") == 0) {
            WaitUntil(
                [&] {
                    for (const auto& e : ReadEvents(events))
                        if (e.Pid == started.Pid) return true;
                    return WaitForSingleObject(started.Handle.get(), 0) == WAIT_OBJECT_0;
                },
                10000);
        }
    }
    return started;
}

// One line of the log box: its level (from its label) and its text (after the time stamp).
struct LogEntry {
    int Level;
    std::wstring Text;
    bool operator==(const LogEntry& o) const { return Level == o.Level && Text == o.Text; }
};

inline std::ostream& operator<<(std::ostream& os, const LogEntry& e) {
    return os << "(" << e.Level << ", " << Utf8(e.Text) << ")";
}

// The level whose label ("[提示] " and so on) stands at position at of line; 0 for none. *after
// gets the position right after the label.
inline int LabelAt(const std::wstring& line, size_t at, size_t* after) {
    for (int level = 1; level <= 4; ++level) {
        const std::wstring label = L"[" + std::wstring(LogLevelLabel(level)) + L"] ";
        if (line.size() >= at && line.compare(at, label.size(), label) == 0) {
            *after = at + label.size();
            return level;
        }
    }
    return 0;
}

// The lines of a log box, "[label] HH:MM:SS  text", as (level, text).
inline std::vector<LogEntry> LogEntriesOf(HWND box) {
    std::vector<LogEntry> out;
    int n = GetWindowTextLengthW(box);
    std::wstring text((size_t)n + 1, L'\0');
    text.resize((size_t)GetWindowTextW(box, text.data(), n + 1));
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t after = 0;
        const int level = LabelAt(line, 0, &after);
        if (level != 0 && line.size() >= after + 10) out.push_back({level, line.substr(after + 10)});
    }
    return out;
}

// The texts the sequences and the watchdog write.
inline const std::wstring StartBegins = L"～★　后台服务启动开始　★～";
inline const std::wstring WaitNotice = L"～☆　将花费几秒等待 Mirai 后台启动...";
inline const std::wstring StartDone = L"～★　后台服务启动完成　★～";
inline const std::vector<LogEntry> StopLines = {
    {1, L"～★　后台服务停止开始　★～"},
    {2, L"～　Velmo 服务已停止　～"},
    {2, L"～　Mirai 服务已停止　～"},
    {1, L"～★　后台服务停止完成　★～"},
};

// Said before a service's "已停止" line when the stop had to end it.
inline LogEntry ForcedStopNotice(const std::wstring& name) {
    return {3, L"！　" + name + L" 服务未在 6 秒内响应停止请求，已强制结束"};
}
// The stop's lines for services of which those named were ended by force.
inline std::vector<LogEntry> StopLinesForcing(bool velmoForced, bool miraiForced) {
    std::vector<LogEntry> lines{StopLines[0]};
    if (velmoForced) lines.push_back(ForcedStopNotice(L"Velmo"));
    lines.push_back(StopLines[1]);
    if (miraiForced) lines.push_back(ForcedStopNotice(L"Mirai"));
    lines.push_back(StopLines[2]);
    lines.push_back(StopLines[3]);
    return lines;
}

inline LogEntry Outcome(const std::wstring& name, bool ok) {
    return {ok ? 2 : 4, L"～　" + name + L" 服务启动" + (ok ? L"完毕" : L"失败") + L"　～"};
}
inline LogEntry IdLine(const std::wstring& name, uint32_t pid) {
    return {3, L"～　" + name + L" 服务进程ID：" + std::to_wstring(pid) + L"　～"};
}
// The line after a launch the system refused: its message for code, read here on its own, and
// the run file as it was tried (nothing when there was none).
inline LogEntry ReasonLine(DWORD code, const std::wstring& runFile) {
    wchar_t text[1024] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, 1024,
                             nullptr);
    std::wstring message(text, n);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) message.pop_back();
    return {3, L"　系统提示：" + message + L"（" + std::to_wstring(code) + L"）" + (runFile.empty() ? L"" : L"：" + runFile)};
}
// The line after a launch whose process ended within the launch's wait.
inline LogEntry EndedAtOnceLine(DWORD exitCode) {
    return {3, L"　系统提示：程序启动后立即退出，退出代码 " + std::to_wstring(exitCode)};
}
inline const LogEntry NoPyLine{3, L"　系统提示：未找到 py 启动器，请先安装 Python"};
inline const LogEntry OutsideJobNotice{3, L"～　系统拒绝将服务放入作业对象：管理程序意外退出时，服务不会随之结束　～"};
inline LogEntry RestartNotice(const std::wstring& name) { return {3, L"！　" + name + L" 服务意外停止...重启服务"}; }
inline LogEntry LimitNotice(const std::wstring& name) { return {4, L"！　" + name + L" 服务重启已达到上限"}; }

// The process id a "进程ID：" line names.
inline uint32_t IdIn(const LogEntry& entry) {
    size_t colon = entry.Text.find(L"：");
    return colon == std::wstring::npos ? 0 : (uint32_t)wcstoul(entry.Text.c_str() + colon + 1, nullptr, 10);
}

inline std::vector<LogEntry> Concat(std::vector<LogEntry> a, const std::vector<LogEntry>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline size_t CountEntries(const std::vector<LogEntry>& entries, const LogEntry& wanted) {
    return (size_t)std::count(entries.begin(), entries.end(), wanted);
}

// A hidden rich-edit box that receives every AppendLog while the object lives.
class CapturedLog {
public:
    CapturedLog() {
        LoadLibraryW(L"msftedit.dll");
        host_ = CreateWindowExW(0, L"STATIC", L"log host", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        box_ = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 400, 300, host_,
                               nullptr, nullptr, nullptr);
        SendMessageW(box_, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
        SetLogBox(box_);
    }
    ~CapturedLog() {
        SetLogBox(nullptr);
        DestroyWindow(host_);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // Every line but the notices of services ended by force: with the tests' short grace times,
    // whether a service answering its keys made it in time depends on how busy the machine is.
    // The tests of those notices read AllEntries.
    std::vector<LogEntry> Entries() const {
        std::vector<LogEntry> entries = LogEntriesOf(box_);
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const LogEntry& e) {
                                         return e == ForcedStopNotice(L"Velmo") || e == ForcedStopNotice(L"Mirai");
                                     }),
                      entries.end());
        return entries;
    }
    std::vector<LogEntry> AllEntries() const { return LogEntriesOf(box_); }
    // Takes the appends back, e.g. from a main window created after this object.
    void Attach() const { SetLogBox(box_); }

private:
    HWND host_ = nullptr;
    HWND box_ = nullptr;
};

// True when the tests run under Wine rather than Windows.
inline bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Whether a window is brought to the front whenever a program asks. Wine does so; Windows only
// for the process that has the foreground or the user's last input (SetForegroundWindow's
// remarks), and a test runner's programs have neither.
inline bool ForegroundOnRequest() { return RunningUnderWine(); }

}  // namespace svctest
