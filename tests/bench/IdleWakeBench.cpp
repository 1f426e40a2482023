// How often an idle UI thread wakes: a plain window, the main window visible and idle (both run
// files valid, so 启动 is usable), and the main window hidden, each for the same time. A benchmark,
// not a test: it prints figures.
//
// The windows live in a child process; this one measures it from outside, so the measuring never
// wakes the measured thread. Counted:
//  - the UI thread's context switches. Under Wine each Windows thread is a Linux thread, and the
//    child's UI thread is its process's first one: Linux counts its switches in
//    /proc/PID/task/PID/status, read here through the Z: drive (the child is found by a token on
//    its command line). Wine itself counts none for Windows' own interfaces.
//  - the times the child's wait for messages returned with input, and what it found then.
// Usage: IdleWakeBench [SECONDS]   (20 by default)
#include <windows.h>
#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <utility>

#include "app/ExitPath.h"
#include "app/MainWindow.h"
#include "app/MainWindowIds.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"
#include "config/ConfigTestHooks.h"
#include "services/ControlHooks.h"
#include "services/ServiceWork.h"
#include "support/TempDir.h"
#include "ui/UiThread.h"

namespace {

const char* const kPhases[] = {
    "a plain window, visible",
    "the main window, visible and idle after start-up",
    "the same after a start or stop sequence's control passes (locked, then refreshed)",
    "the same with the focus in the log box (the user clicked there)",
    "the same with the pointer resting on 启动",
    "the main window, hidden",
};

std::wstring EventName(const std::wstring& token, const wchar_t* what) {
    return L"Local\\VelmoIdleBench-" + token + L"-" + what;
}

std::string Narrow(const std::wstring& text) { return Utf16ToUtf8(text); }

// ---- the measuring side ----

// The Linux process whose command line holds token; 0 when there is no /proc (Windows itself).
unsigned long LinuxProcessWith(const std::string& token) {
    WIN32_FIND_DATAW entry;
    UniqueFind search(FindFirstFileW(L"Z:\\proc\\*", &entry));
    if (!search) return 0;
    do {
        wchar_t* end = nullptr;
        unsigned long pid = wcstoul(entry.cFileName, &end, 10);
        if (pid == 0 || *end) continue;
        std::string line = ReadFileBytes(L"Z:\\proc\\" + std::wstring(entry.cFileName) + L"\\cmdline");
        for (char& c : line)
            if (c == '\0') c = ' ';
        if (line.find(token) != std::string::npos && line.find("--ui") != std::string::npos) return pid;
    } while (FindNextFileW(search.get(), &entry));
    return 0;
}

struct Switches {
    bool known = false;
    long long voluntary = 0, involuntary = 0;
};

Switches MainThreadSwitches(unsigned long pid) {
    Switches s;
    const std::wstring id = std::to_wstring(pid);
    const std::string text = ReadFileBytes(L"Z:\\proc\\" + id + L"\\task\\" + id + L"\\status");
    auto field = [&text](const char* name, long long* value) {
        size_t at = text.find(std::string("\n") + name);
        if (at == std::string::npos) return false;
        *value = std::atoll(text.c_str() + at + 1 + std::strlen(name));
        return true;
    };
    s.known = field("voluntary_ctxt_switches:", &s.voluntary) && field("nonvoluntary_ctxt_switches:", &s.involuntary);
    return s;
}

int Measure(int seconds) {
    const std::wstring token = std::to_wstring(GetCurrentProcessId()) + L"x" + std::to_wstring(GetTickCount64());
    UniqueHandle begun(CreateEventW(nullptr, FALSE, FALSE, EventName(token, L"begun").c_str()));
    UniqueHandle over(CreateEventW(nullptr, FALSE, FALSE, EventName(token, L"over").c_str()));
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(exe) + L"\" --ui " + token;
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        std::printf("the child could not be started\n");
        return 1;
    }
    UniqueHandle child(pi.hProcess), childThread(pi.hThread);
    unsigned long linuxPid = 0;
    std::printf("%d s each; the UI thread's context switches ", seconds);
    for (const char* phase : kPhases) {
        HANDLE waits[] = {begun.get(), child.get()};
        if (WaitForMultipleObjects(2, waits, FALSE, 120000) != WAIT_OBJECT_0) {
            std::printf("\nthe child did not reach: %s\n", phase);
            return 1;
        }
        if (!linuxPid) {
            linuxPid = LinuxProcessWith(Narrow(token));
            std::printf(linuxPid ? "as Linux counts them (process %lu, its first thread):\n"
                                 : "cannot be read here (no /proc):\n",
                        linuxPid);
        }
        const Switches before = MainThreadSwitches(linuxPid);
        Sleep((DWORD)seconds * 1000);
        const Switches after = MainThreadSwitches(linuxPid);
        std::printf("%s:\n", phase);
        if (before.known && after.known) {
            const long long v = after.voluntary - before.voluntary, i = after.involuntary - before.involuntary;
            std::printf("  context switches: %lld (%lld voluntary, %lld involuntary), %.2f a second\n", v + i, v, i,
                        double(v + i) / seconds);
        }
        std::fflush(stdout);
        SetEvent(over.get());
    }
    WaitForSingleObject(child.get(), 60000);
    return 0;
}

// ---- the measured side: the windows, their thread's own loop ----

std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = L"(the thread)";
    if (hwnd) GetClassNameW(hwnd, name, 64);
    return name;
}

// Dispatches the thread's messages, as the program's loop does, until over is signalled;
// counting the waits that ended with input and what they found.
void RunLoop(HANDLE over, bool count) {
    std::map<std::pair<UINT, std::wstring>, long> found;
    long wakes = 0, empty = 0;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjectsEx(1, &over, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1) break;
        ++wakes;
        MSG msg;
        bool any = false;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            any = true;
            ++found[{msg.message, ClassOf(msg.hwnd)}];
            DispatchUiMessage(msg);
        }
        if (!any) ++empty;
    }
    if (!count) return;
    std::printf("  waits for messages that ended with input: %ld, %ld of them finding no message\n", wakes, empty);
    for (const auto& [key, n] : found)
        std::printf("    message 0x%04X to %s: %ld\n", key.first, Narrow(key.second).c_str(), n);
    std::fflush(stdout);
}

// Lets what start-up left pending run, uncounted.
void Settle(int ms) {
    UniqueHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ULONGLONG end = GetTickCount64() + (ULONGLONG)ms;
    for (ULONGLONG now; (now = GetTickCount64()) < end;) {
        HANDLE h = never.get();
        MsgWaitForMultipleObjectsEx(1, &h, (DWORD)(end - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchUiMessage(msg);
    }
}

int RunWindows(const std::wstring& token) {
    UniqueHandle begun(OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(token, L"begun").c_str()));
    UniqueHandle over(OpenEventW(SYNCHRONIZE, FALSE, EventName(token, L"over").c_str()));
    if (!begun || !over) return 1;
    OleInitialize(nullptr);
    InitUiThread();
    // Each window as the user has it: in front, active, the keyboard focus where the window put it.
    auto phase = [&](HWND window) {
        if (IsWindowVisible(window)) SetForegroundWindow(window);
        Settle(2000);
        std::wstring focus = L"nothing";
        if (HWND f = GetFocus()) {
            wchar_t text[16] = L"";
            GetWindowTextW(f, text, 16);
            for (wchar_t& c : text)
                if (c && c < L' ') c = L' ';
            focus = ClassOf(f) + L" \"" + text + L"\"";
        }
        const bool active = GetActiveWindow() == window;
        SetEvent(begun.get());
        RunLoop(over.get(), true);
        std::printf("  window active: %s; keyboard focus on: %s\n", active ? "yes" : "no", Narrow(focus).c_str());
        std::fflush(stdout);
    };

    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = L"VelmoBenchPlain";
    RegisterClassW(&wc);
    HWND plain = CreateWindowExW(0, wc.lpszClassName, L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 390, 512,
                                 nullptr, nullptr, wc.hInstance, nullptr);
    phase(plain);
    DestroyWindow(plain);

    // The main window as a user meets it after start-up: both run files there, nothing running.
    TempDir dir(L"idlebench");
    WriteRunFilesAndIni(dir);
    SetRunDirectoryForTests(dir.Path());
    if (!CreateMainWindow()) return 1;
    WaitForServiceWork(20000);  // the start-up worker
    HWND main = MainWindowHandle();
    phase(main);
    // What a start or a stop does to the controls, without services: every button disabled
    // while it runs, then the pass at its end.
    LockControls();
    Settle(500);
    RefreshControls();
    phase(main);
    SetFocus(GetDlgItem(main, IdLogBox));
    phase(main);
    // Resting on a button after moving there: Wine watches for the pointer leaving by a timer.
    HWND start = GetDlgItem(main, IdButtonStart);
    SetFocus(start);
    RECT r;
    GetWindowRect(start, &r);
    SetCursorPos(r.left + 10, r.top + 10);
    SendMessageW(start, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    phase(main);
    SetCursorPos(0, 0);
    ShowWindow(main, SW_HIDE);
    phase(main);

    ExitProgram();
    SetRunDirectoryForTests(L"");
    ShutdownUiThread();
    OleUninitialize();
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc > 2 && wcscmp(argv[1], L"--ui") == 0) return RunWindows(argv[2]);
    return Measure(argc > 1 ? _wtoi(argv[1]) : 20);
}
