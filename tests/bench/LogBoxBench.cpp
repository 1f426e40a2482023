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
    double window100 = 0, window1000 = 0, slowest = 0;  // ms
    int n100 = 0, n1000 = 0;
    std::printf("%s window\n", hidden ? "hidden" : "visible");
    std::printf("%8s %14s %15s %12s %12s %12s\n", "line", "mean ms (100)", "mean ms (1000)", "slowest ms",
                "private MB", "working MB");
    for (long line = 1; line <= total; ++line) {
        const Sample& s = kSamples[line % 3];
        std::wstring text = s.text;
        if (s.level == LogWarning && line % 3 == 2) text += std::to_wstring(4000 + line % 5000) + L"　～";
        LARGE_INTEGER t0, t1;
        QueryPerformanceCounter(&t0);
        AppendLog(text, s.level);
        PumpPending();
        QueryPerformanceCounter(&t1);
        const double ms = 1000.0 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(freq.QuadPart);
        if (next < sizeof checkpoints / sizeof checkpoints[0]) {
            const long at = checkpoints[next];
            if (line > at - 100) {
                window100 += ms;
                ++n100;
            }
            if (line > at - 1000) {
                window1000 += ms;
                ++n1000;
            }
            if (line > at - 1000 && ms > slowest) slowest = ms;
            if (line == at) {
                PROCESS_MEMORY_COUNTERS_EX mem{};
                mem.cb = sizeof mem;
                GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&mem), sizeof mem);
                // Wine may answer 0 for PrivateUsage; PagefileUsage stands in for it there.
                SIZE_T priv = mem.PrivateUsage ? mem.PrivateUsage : mem.PagefileUsage;
                std::printf("%8ld %14.3f %15.3f %12.3f %12.1f %12.1f\n", line, window100 / n100,
                            window1000 / n1000, slowest, MegaBytes(priv),
                            MegaBytes(mem.WorkingSetSize));
                std::fflush(stdout);
                window100 = window1000 = slowest = 0;
                n100 = n1000 = 0;
                ++next;
            }
        }
    }
    SetLogBox(nullptr);
    DestroyWindow(host);
    ShutdownUiThread();
    OleUninitialize();
    return 0;
}
