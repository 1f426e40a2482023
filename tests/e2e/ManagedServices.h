#pragma once
// What the end-to-end tests of the services share: the INI of a run, fixtures placed in its
// folder, the manager's log read back as (level, text) lines, and its buttons' states.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "app/MainWindowIds.h"
#include "base/Text.h"
#include "e2e/Harness.h"
#include "log/Log.h"
#include "services/ConsoleControl.h"
#include "services/ServiceTimings.h"
#include "support/ServiceTestSupport.h"
#include "support/ServiceTimingPresets.h"

namespace e2esvc {

using svctest::Concat;
using svctest::FixtureEvent;
using svctest::HasEvent;
using svctest::IdIn;
using svctest::IdLine;
using svctest::LimitNotice;
using svctest::LogEntry;
using svctest::ReasonLine;
using svctest::Outcome;
using svctest::ReadEvents;
using svctest::RestartNotice;
using svctest::StartBegins;
using svctest::StartDone;
using svctest::StopLines;
using svctest::WaitNotice;

inline const std::wstring SettingsApplied = L"～★　软件设置已更新　★～";

// The waits of a test that checks what happens in which order, not how long a wait lasts: a start
// in three seconds rather than eleven, a stop's grace of 2.5 s rather than 6, a watchdog's look
// every second. The seamed build takes them from a file beside it (WithTimings); the real waits
// stay with the tests that prove them.
constexpr ServiceTimings OrderTimings =
    svctest::TestTimings().MiraiHeadStart(1000).StopGrace(2500).WatchdogPeriod(1000).RealRun(1000);

// Writes the waits where the seamed build beside them reads them as it starts
// (tests/seams/ServiceTimingsFile.cpp).
inline bool WriteServiceTimings(const TestFolder& folder, const ServiceTimings& t) {
    const auto line = [](const char* name, int32_t ms) { return std::string(name) + "=" + std::to_string(ms) + "\r\n"; };
    return WriteTextFile(folder / L"service-timings",
                         line("LaunchSettleMs", t.LaunchSettleMs) + line("MiraiHeadStartMs", t.MiraiHeadStartMs) +
                             line("CtrlCToKeysMs", t.CtrlCToKeysMs) + line("StopGraceMs", t.StopGraceMs) +
                             line("WatchdogPeriodMs", t.WatchdogPeriodMs) + line("RealRunMs", t.RealRunMs));
}

// For ManagerRun's beforeStart: the waits written, then whatever else is to be done.
inline std::function<void()> WithTimings(const TestFolder& folder, const ServiceTimings& timings,
                                         const std::function<void()>& then = nullptr) {
    return [&folder, timings, then] {
        WriteServiceTimings(folder, timings);
        if (then) then();
    };
}

// Every labelled line of the manager's log ("[label] HH:MM:SS  text"), banner included.
inline std::vector<LogEntry> WindowEntries(const ManagerRun& run) {
    std::vector<LogEntry> out;
    for (const std::wstring& line : run.LogLines()) {
        size_t after = 0;
        const int level = svctest::LabelAt(line, 0, &after);
        if (level != 0 && line.size() >= after + 10) out.push_back({level, line.substr(after + 10)});
    }
    return out;
}

// The labelled lines of the manager's log after the settings line.
inline std::vector<LogEntry> ServiceEntries(const ManagerRun& run) {
    std::vector<LogEntry> out;
    for (LogEntry& entry : WindowEntries(run)) {
        if (entry.Text == SettingsApplied)
            out.clear();
        else
            out.push_back(std::move(entry));
    }
    return out;
}

inline std::string Ini(const std::wstring& mirai, const std::wstring& velmo, bool autoStart,
                       const std::wstring& cloud = L"") {
    return "[VelmoBotRun]\r\nMiraiPath=" + Utf16ToGbk(mirai) + "\r\nVelmoPath=" + Utf16ToGbk(velmo) +
           "\r\nCloudUrl=" + Utf16ToGbk(cloud) + "\r\nAutoVelmo=" + (autoStart ? "1" : "0") + "\r\n";
}

// Copies a fixture into the folder (making subfolders) and returns its path there.
inline std::wstring Place(const TestFolder& folder, const std::wstring& fixture, const std::wstring& as) {
    std::wstring target = folder / as;
    size_t slash = as.find_last_of(L'\\');
    if (slash != std::wstring::npos) CreateDirectoryW((folder / as.substr(0, slash)).c_str(), nullptr);
    CopyBinary(fixture, target);
    return target;
}

inline std::vector<FixtureEvent> EventsOf(const std::wstring& exe) {
    return ReadEvents(exe.substr(0, exe.find_last_of(L'.')) + L".events");
}

// The process that wrote the last "start" event of a fixture placed at exe; 0 when none did.
inline uint32_t LatestStartPid(const std::wstring& exe) {
    uint32_t last = 0;
    for (const auto& e : EventsOf(exe))
        if (e.Text.rfind(L"start", 0) == 0) last = e.Pid;
    return last;
}

// The process that launch number `starts` of the fixture at exe started, once it has written its
// start, which on a loaded machine may come after the manager's start has ended; 0 when it did not
// within 10 s.
inline uint32_t StartedProgram(const std::wstring& exe, size_t starts = 1) {
    if (!WaitUntil([&] { return svctest::CountEvents(EventsOf(exe), L"start") >= starts; }, 10000)) return 0;
    return LatestStartPid(exe);
}

inline bool ConsoleHidden(uint32_t pid) {
    HWND console = ConsoleWindowOfProcess(pid);
    return console && !IsWindowVisible(console);
}

struct Buttons {
    bool start, stop, cloud, mirai, velmo, settings;
};

inline void ExpectEnabled(const ManagerRun& run, const Buttons& b, const char* where) {
    EXPECT_EQ(run.Enabled(IdButtonStart), b.start) << where;
    EXPECT_EQ(run.Enabled(IdButtonStop), b.stop) << where;
    EXPECT_EQ(run.Enabled(IdButtonCloud), b.cloud) << where;
    EXPECT_EQ(run.Enabled(IdButtonMirai), b.mirai) << where;
    EXPECT_EQ(run.Enabled(IdButtonVelmo), b.velmo) << where;
    EXPECT_EQ(run.Enabled(IdButtonSettings), b.settings) << where;
}

inline bool Matches(const ManagerRun& run, const Buttons& b) {
    return run.Enabled(IdButtonStart) == b.start && run.Enabled(IdButtonStop) == b.stop &&
           run.Enabled(IdButtonCloud) == b.cloud && run.Enabled(IdButtonMirai) == b.mirai &&
           run.Enabled(IdButtonVelmo) == b.velmo && run.Enabled(IdButtonSettings) == b.settings;
}

// Mirai and Velmo placed in a fresh folder, for a manager set to start both when it starts.
struct Installation {
    struct Programs {
        const wchar_t* mirai = L"svc_console.exe";  // the fixture that plays Mirai
        // Mirai through a run file, mirai\mcl.cmd, that starts the program at
        // mirai\svc_console.exe, rather than Mirai's program itself at mirai\Mirai.exe.
        bool miraiThroughRunFile = false;
        const wchar_t* velmo = L"svc_console.exe";
        std::wstring cloud;  // the cloud address, none when empty
    };

    explicit Installation(const wchar_t* name) : Installation(name, Programs()) {}
    Installation(const wchar_t* name, const Programs& programs)
        : folder(name),
          loader(programs.miraiThroughRunFile ? Place(folder, programs.mirai, L"mirai\\svc_console.exe")
                                              : Place(folder, programs.mirai, L"mirai\\Mirai.exe")),
          mirai(programs.miraiThroughRunFile ? Place(folder, L"svc_run.cmd", L"mirai\\mcl.cmd") : loader),
          velmo(Place(folder, programs.velmo, L"velmo\\Velmo.exe")),
          cloud(programs.cloud),
          // The service fixtures write events; the demo programs do not.
          miraiWritesEvents(wcsncmp(programs.mirai, L"svc_", 4) == 0),
          velmoWritesEvents(wcsncmp(programs.velmo, L"svc_", 4) == 0) {}

    // Starts the manager (the real product unless another build is named), which starts both
    // services by itself, and waits for the start's end.
    ::testing::AssertionResult StartAll(std::unique_ptr<ManagerRun>& run, const wchar_t* product = RealProduct,
                                        const std::function<void()>& beforeStart = nullptr) const {
        run = std::make_unique<ManagerRun>(folder, Ini(mirai, velmo, true, cloud), beforeStart, product);
        if (!run->Started()) return ::testing::AssertionFailure() << "no main window";
        if (!WaitUntil([&] { return ServiceEntries(*run).size() >= 7; }, 30000))
            return ::testing::AssertionFailure() << "the start did not end";
        if (!(ServiceEntries(*run).back() == LogEntry{1, StartDone})) {
            auto failure = ::testing::AssertionFailure() << "the start failed:";
            for (const std::wstring& line : run->LogLines()) failure << "\n  " << Utf16ToUtf8(line);
            return failure;
        }
        // The closing refresh unlocks the controls and the exit item.
        if (!WaitUntil([&] { return Matches(*run, {false, true, !cloud.empty(), true, true, false}); }, 5000))
            return ::testing::AssertionFailure() << "the controls did not follow the start";
        // Each program writes its start when a busy machine lets it run, which can be after the
        // manager's launch found it alive: tests take its process from that event.
        if (!WaitUntil(
                [&] {
                    return (!miraiWritesEvents || LoaderPid() != 0) &&
                           (!velmoWritesEvents || svctest::PidOfEvent(EventsOf(velmo), L"start") != 0);
                },
                10000))
            return ::testing::AssertionFailure() << "a started program wrote no start";
        return ::testing::AssertionSuccess();
    }

    // The seamed build, started with other waits (OrderTimings, or a test's own).
    ::testing::AssertionResult StartAllWith(std::unique_ptr<ManagerRun>& run, const ServiceTimings& timings,
                                            const std::function<void()>& beforeStart = nullptr) const {
        return StartAll(run, ProductAsOnWindows, WithTimings(folder, timings, beforeStart));
    }

    // The process Mirai's run file started (Mirai's own process when there is no run file).
    uint32_t LoaderPid() const { return svctest::PidOfEvent(EventsOf(loader), L"start"); }

    TestFolder folder;
    std::wstring loader;  // Mirai's program
    std::wstring mirai;   // what the INI names for Mirai: its run file, or its program
    std::wstring velmo;
    std::wstring cloud;
    bool miraiWritesEvents;
    bool velmoWritesEvents;
};

// The log's history as the manager left it: its day files, oldest first, one after the other.
// Complete once the manager has ended.
inline std::string History(const TestFolder& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    UniqueFind find(FindFirstFileW((folder / L"logs\\VelmoBotRun-*.log").c_str(), &found));
    if (find) {
        do names.push_back(found.cFileName);
        while (FindNextFileW(find.get(), &found));
    }
    std::sort(names.begin(), names.end());
    std::string history;
    for (const auto& name : names) history += ReadTextFile(folder / (L"logs\\" + name));
    return history;
}

// Every line of a history ("YYYY-MM-DD HH:MM:SS [label] text") as (level, text), in order, the
// text as the window shows it; the banner's lines, written as they stand, have level 0.
inline std::vector<LogEntry> HistoryLines(const std::string& history) {
    std::vector<LogEntry> out;
    const std::wstring text = svctest::Wide(history);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L"\r\n", pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(pos, end - pos);
        pos = end + 2;
        // Each day file begins with a byte-order mark.
        if (!line.empty() && line[0] == L'\xFEFF') line.erase(0, 1);
        size_t after = 0;
        const int level = svctest::LabelAt(line, 20, &after);
        out.push_back({level, level != 0 ? line.substr(after) : line});
    }
    return out;
}

// The labelled lines of a history as (level, text).
inline std::vector<LogEntry> HistoryEntries(const std::string& history) {
    std::vector<LogEntry> out;
    for (LogEntry& line : HistoryLines(history))
        if (line.Level != 0) out.push_back(std::move(line));
    return out;
}

// Every line of a history as the window shows its text.
inline std::vector<std::wstring> HistoryTexts(const std::string& history) {
    std::vector<std::wstring> out;
    for (const LogEntry& line : HistoryLines(history)) out.push_back(line.Text);
    return out;
}

// The lines of a history that end with text.
inline int CountInHistory(const std::string& history, const std::wstring& text) {
    const std::string ending = svctest::Utf8(text) + "\r\n";
    int n = 0;
    for (size_t at = history.find(ending); at != std::string::npos; at = history.find(ending, at + 1)) ++n;
    return n;
}

inline uint64_t ExitTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    return (uint64_t(exited.dwHighDateTime) << 32) | exited.dwLowDateTime;
}

inline uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace e2esvc
