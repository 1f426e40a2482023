// Start-up: from the exec of a program to its window being shown and answering, for the manager
// and for a minimal Win32 window built the same way (tests/tools/minimal_window.cpp), in
// alternating runs so a busy machine weighs on both alike. Prints each run, the medians and
// their ratio. The minimal window with six buttons such as the manager's ("buttons") shows what
// any window with them pays. A benchmark, not a test: it prints figures.
//
// "Shown and answering": a visible top-level window of the new process exists and its thread has
// answered a sent message, which it does only once it waits for messages. The window is looked
// for every millisecond or so.
// Usage: StartupBench [ROUNDS] [OTHER_MANAGER.exe ...]   (15 rounds by default; each round runs
// every program once, in turns). Other builds of the manager, when given, take their turns in
// the same rounds, so a before and a now are measured under the same load; the same build given
// again shows how far two of its own medians lie apart.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/UniqueHandle.h"
#include "support/TempDir.h"
#include "support/WindowWalk.h"

namespace {

std::wstring BinDirectory() {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\'));
}

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

HWND VisibleWindowOf(DWORD pid) {
    HWND found = nullptr;
    ForEachTopLevelWindow([&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != pid || !IsWindowVisible(w)) return true;
        found = w;
        return false;
    });
    return found;
}

struct Run {
    double shownMs = -1;      // a visible window of the process exists
    double answeringMs = -1;  // and its thread answered a sent message
};

// Starts exe and times it; leaves the process running in process.
Run TimeOne(const std::wstring& exe, const std::wstring& folder, UniqueHandle& process, DWORD& pid) {
    Run run;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const double start = Now();
    if (!CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return run;
    process.reset(pi.hProcess);
    UniqueHandle thread(pi.hThread);
    pid = pi.dwProcessId;
    const double giveUp = start + 30000;
    HWND window = nullptr;
    while (Now() < giveUp) {
        if (!window && (window = VisibleWindowOf(pid)) != nullptr) run.shownMs = Now() - start;
        if (window) {
            DWORD_PTR ignored = 0;
            if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored)) {
                run.answeringMs = Now() - start;
                break;
            }
        }
        if (WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0) break;
    }
    return run;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

HWND LogBoxOf(DWORD pid) {
    // The main window's rich edit box (id 1007), once the window is there.
    HWND main = VisibleWindowOf(pid);
    return main ? GetDlgItem(main, 1007) : nullptr;
}

}  // namespace

struct Program {
    std::string name;
    bool isManager;
    // Each program in a folder of its own: a manager's window class, instance mutex and files
    // follow its folder.
    std::unique_ptr<TempDir> folder;
    std::wstring source;  // the build copied into the folder
    std::wstring exe;
    std::vector<double> shown, answering;
};

Program MakeProgram(std::string name, bool isManager, const std::wstring& folderName, std::wstring source,
                    const std::wstring& exeName) {
    Program p{std::move(name), isManager, std::make_unique<TempDir>(folderName), std::move(source), {}, {}, {}};
    p.exe = *p.folder / exeName;
    return p;
}

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 15;
    const std::wstring bin = BinDirectory() + L"\\";
    std::vector<Program> programs;
    programs.push_back(MakeProgram("manager", true, L"startup-bench-manager", bin + L"VelmoBotRun.exe", L"VelmoBotRun.exe"));
    programs.push_back(
        MakeProgram("minimal", false, L"startup-bench-minimal", bin + L"minimal_window.exe", L"minimal_window.exe"));
    programs.push_back(MakeProgram("buttons", false, L"startup-bench-buttons", bin + L"minimal_window_buttons.exe",
                                   L"minimal_window_buttons.exe"));
    for (int i = 2; i < argc; ++i) {
        const std::string name = argc == 3 ? "earlier" : "build " + std::to_string(i - 1);
        programs.push_back(
            MakeProgram(name, true, L"startup-bench-build-" + std::to_wstring(i - 1), argv[i], L"VelmoBotRun.exe"));
    }
    for (const Program& p : programs)
        if (!CopyFileW(p.source.c_str(), p.exe.c_str(), FALSE)) {
            std::printf("cannot copy %ls to %ls\n", p.source.c_str(), p.exe.c_str());
            return 1;
        }
    const size_t count = programs.size();
    std::printf("exec -> window shown / shown and answering, ms\n");
    for (int round = 0; round < rounds; ++round) {
        // In turns: each program runs first in as many rounds as the others.
        for (size_t turn = 0; turn < count; ++turn) {
            Program& program = programs[(round + turn) % count];
            const bool isManager = program.isManager;
            UniqueHandle process;
            DWORD pid = 0;
            const Run run = TimeOne(program.exe, program.folder->Path(), process, pid);
            std::printf("round %2d  %-8s %7.1f %7.1f\n", round + 1, program.name.c_str(), run.shownMs, run.answeringMs);
            std::fflush(stdout);
            if (run.answeringMs >= 0) {
                program.shown.push_back(run.shownMs);
                program.answering.push_back(run.answeringMs);
            }
            if (!process) continue;
            if (isManager) {
                // What start-up goes on to do after the window shows ends before the next run,
                // so it does not weigh on it: the settings line closes the start-up worker.
                const double giveUp = Now() + 20000;
                while (Now() < giveUp) {
                    if (WindowTextOf(LogBoxOf(pid)).find(L"软件设置已更新") != std::wstring::npos) break;
                    Sleep(20);
                }
                TerminateProcess(process.get(), 0);
            } else {
                if (HWND w = VisibleWindowOf(pid)) PostMessageW(w, WM_CLOSE, 0, 0);
            }
            if (WaitForSingleObject(process.get(), 20000) != WAIT_OBJECT_0) TerminateProcess(process.get(), 0);
            WaitForSingleObject(process.get(), 20000);
            // What an ended program leaves to the system (Wine and X take down its windows, the
            // tray drops its icon) is done before the next starts: each program always follows
            // the same one, and would otherwise pay for that one's end in every round.
            Sleep(300);
        }
    }
    const double nShown = Median(programs[1].shown), nAnswering = Median(programs[1].answering);
    std::printf("\nmedians (runs)            shown  answering\n");
    for (const Program& p : programs)
        std::printf("%-8s (%2zu)             %7.1f %7.1f\n", p.name.c_str(), p.answering.size(), Median(p.shown),
                    Median(p.answering));
    if (nShown > 0 && nAnswering > 0)
        for (const Program& p : programs)
            if (&p != &programs[1])
                std::printf("ratio (%s/minimal)  %7.2f %7.2f\n", p.name.c_str(), Median(p.shown) / nShown,
                            Median(p.answering) / nAnswering);
    return 0;
}
