// Appends many log lines to a log box set up as the main window sets it up (visible, same size,
// same settings and window procedure) and prints what an append costs as the log grows and how
// much memory the process holds. A benchmark, not a test: it prints figures and judges nothing.
// Usage: LogBoxBench [LINES [hidden]]   (100000 lines by default; "hidden" keeps the window
// hidden, as the manager sits in the notification area, so the figures leave out the painting)
#include <windows.h>
#include <ole2.h>
#include <psapi.h>
#include <richedit.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "log/Log.h"
#include "log/LogBox.h"
#include "ui/UiThread.h"

namespace {

// The lines a service that keeps crashing writes, over and over.
struct Sample {
    const wchar_t* text;
    int level;
};
constexpr Sample kSamples[] = {
    {L"！　Velmo 服务意外停止...重启服务", LogWarning},
    {L"～　Velmo 服务启动完毕　～", LogSuccess},
    {L"～　Velmo 服务进程ID：", LogWarning},
};

// Lets the box repaint and everything else pending run, as the message loop does between
// appends that workers hand to the UI thread.
void PumpPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The UI thread's own processor time in ms: on a busy machine the wall clock mostly measures
// the wait for a processor.
double ThreadCpuMs() {
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    ULARGE_INTEGER k, u;
    k.LowPart = kernel.dwLowDateTime;
    k.HighPart = kernel.dwHighDateTime;
    u.LowPart = user.dwLowDateTime;
    u.HighPart = user.dwHighDateTime;
    return static_cast<double>(k.QuadPart + u.QuadPart) / 10000.0;
}

double MegaBytes(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const long total = argc > 1 ? wcstol(argv[1], nullptr, 10) : 100000;
    const bool hidden = argc > 2 && wcscmp(argv[2], L"hidden") == 0;
    OleInitialize(nullptr);
    InitUiThread();
    LoadLibraryW(L"msftedit.dll");

    // The main window's log box: 352 × 352 at 96 DPI, the form's rich-edit styles, then the
    // main window's own set-up calls.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VelmoBenchLogHost";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"log bench", WS_OVERLAPPEDWINDOW | (hidden ? 0 : WS_VISIBLE), 20, 20, 390,
                                534, nullptr, nullptr, wc.hInstance, nullptr);
    HWND box = CreateWindowExW(0, MSFTEDIT_CLASS, L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL,
                               16, 112, 352, 352, host, nullptr, wc.hInstance, nullptr);
    ConfigureLogBox(box);
    InstallLogBoxProc(box);
    SetLogBox(box);
    SendMessageW(box, EM_SETEVENTMASK, 0, SendMessageW(box, EM_GETEVENTMASK, 0, 0) | ENM_MOUSEEVENTS);
    UpdateWindow(host);
    PumpPending();

    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    const long checkpoints[] = {100, 1000, 5000, 10000, 20000, 50000, 100000};
    size_t next = 0;
    // Sums over the 100 and the 1,000 appends up to each checkpoint (the latter holds a trim
    // once the box is full), in ms.
    double wall100 = 0, cpu100 = 0, cpu1000 = 0, slowest = 0;
    int n100 = 0, n1000 = 0;
    std::printf("%s window; means over the 100 or 1,000 appends up to the line\n", hidden ? "hidden" : "visible");
    std::printf("%8s %12s %12s %13s %12s %11s %11s\n", "line", "wall ms/100", "cpu ms/100", "cpu ms/1000",
                "slowest ms", "private MB", "working MB");
    for (long line = 1; line <= total; ++line) {
        const Sample& s = kSamples[line % 3];
        std::wstring text = s.text;
        if (s.level == LogWarning && line % 3 == 2) text += std::to_wstring(4000 + line % 5000) + L"　～";
        LARGE_INTEGER t0, t1;
        const double cpu0 = ThreadCpuMs();
        QueryPerformanceCounter(&t0);
        AppendLog(text, s.level);
        PumpPending();
        QueryPerformanceCounter(&t1);
        const double cpu = ThreadCpuMs() - cpu0;
        const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
        if (next >= sizeof checkpoints / sizeof checkpoints[0]) continue;
        const long at = checkpoints[next];
        if (line > at - 100) {
            wall100 += ms;
            cpu100 += cpu;
            ++n100;
        }
        if (line > at - 1000) {
            cpu1000 += cpu;
            ++n1000;
            if (ms > slowest) slowest = ms;
        }
        if (line == at) {
            PROCESS_MEMORY_COUNTERS_EX mem{};
            mem.cb = sizeof mem;
            GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&mem), sizeof mem);
            // Wine may answer 0 for PrivateUsage; PagefileUsage stands in for it there.
            SIZE_T priv = mem.PrivateUsage ? mem.PrivateUsage : mem.PagefileUsage;
            std::printf("%8ld %12.3f %12.3f %13.3f %12.1f %11.1f %11.1f\n", line, wall100 / n100, cpu100 / n100,
                        cpu1000 / n1000, slowest, MegaBytes(priv), MegaBytes(mem.WorkingSetSize));
            std::fflush(stdout);
            wall100 = cpu100 = cpu1000 = slowest = 0;
            n100 = n1000 = 0;
            ++next;
        }
    }
    SetLogBox(nullptr);
    DestroyWindow(host);
    ShutdownUiThread();
    OleUninitialize();
    return 0;
}
