// TEMPORARY: minimal stand-ins for the timing, log, configuration and control-hook code that
// other branches provide, only so the service tests link. Deleted once those are merged.
#include <windows.h>

#include <mutex>
#include <string>

#include "config/AppConfig.h"
#include "config/PathChecks.h"
#include "log/Log.h"
#include "services/ControlHooks.h"
#include "timing/PeriodicTimer.h"
#include "timing/PumpingWait.h"
#include "ui/UiThread.h"

// Gives the service tests a message-pumping wait, a timer-queue watchdog, a log that writes into a
// window, and one shared configuration. PumpingWait dispatches the thread's messages until its
// deadline. Log lines reach the box given to SetLogBox through RunOnUiThread. The configuration is
// copied in and out under one mutex, and run-file lookups read that copy. The control hooks at the
// end do nothing.
bool PumpingWait(int32_t amount, int64_t) {
    // A negative amount counts as zero, so the call pumps once and returns.
    const ULONGLONG deadline = GetTickCount64() + (ULONGLONG)(amount < 0 ? 0 : amount);
    for (;;) {
        MSG msg;
        // Peeking without removal leaves a WM_QUIT in the queue for the thread's own loop.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_QUIT) {
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ULONGLONG now = GetTickCount64();
        if (now >= deadline) return true;
        // Sleeps until input arrives or the time left runs out, so the loop does not spin.
        MsgWaitForMultipleObjectsEx(0, nullptr, (DWORD)(deadline - now), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

PeriodicTimer::~PeriodicTimer() { Stop(); }
bool PeriodicTimer::Start(WAITORTIMERCALLBACK callback, int32_t period, void* parameter) {
    // Stopping first means a second Start replaces the running timer; the queue is made once and
    // reused.
    Stop();
    if (!timerQueue_) timerQueue_ = CreateTimerQueue();
    callback_ = callback;
    period_ = period;
    // Due time 0 fires the callback at once, then every period milliseconds.
    return CreateTimerQueueTimer(&timer_, timerQueue_, callback, parameter, 0, (DWORD)period, WT_EXECUTEDEFAULT);
}
bool PeriodicTimer::Stop() {
    if (!timer_) return false;
    DeleteTimerQueueTimer(timerQueue_, timer_, nullptr);
    timer_ = nullptr;
    return true;
}
bool PeriodicTimer::SetPeriod(int32_t period) {
    period_ = period;
    return true;
}
int32_t PeriodicTimer::GetPeriod() const { return period_; }
PeriodicTimer& WatchdogTimer() {
    static PeriodicTimer timer;
    return timer;
}

namespace {
HWND logBox = nullptr;
std::mutex configLock;
AppConfig config;
}  // namespace

const wchar_t* LogLevelLabel(int level) {
    static const wchar_t* labels[] = {L"info", L"ok", L"warn", L"error"};
    // Levels 1 to 4 map to the four labels; anything else is info, e.g. 3 gives warn and 0 gives
    // info.
    return labels[(level < 1 || level > 4) ? 0 : level - 1];
}
void SetLogBox(HWND richEdit) { logBox = richEdit; }
HWND LogBox() { return logBox; }
void AppendLog(std::wstring_view text, int level) {
    if (text.empty()) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t stamp[16];
    swprintf(stamp, 16, L"%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
    std::wstring line = L"[" + std::wstring(LogLevelLabel(level)) + L"] " + stamp + L"  " + std::wstring(text) + L"\r\n";
    RunOnUiThread([&] {
        if (!logBox) return;
        int end = GetWindowTextLengthW(logBox);
        SendMessageW(logBox, EM_SETSEL, end, end);
        SendMessageW(logBox, EM_REPLACESEL, FALSE, (LPARAM)line.c_str());
    });
}

// Returns a copy, so callers read a snapshot while another thread may replace the configuration.
AppConfig CurrentConfig() {
    std::lock_guard<std::mutex> hold(configLock);
    return config;
}
void SetCurrentConfig(const AppConfig& c) {
    std::lock_guard<std::mutex> hold(configLock);
    config = c;
}
std::wstring ServiceRunFile(int serviceIndex) {
    AppConfig c = CurrentConfig();
    // Index 1 is Velmo; every other index gives the Mirai path.
    return serviceIndex == 1 ? c.VelmoPath : c.MiraiPath;
}
bool FileExists(std::wstring_view path) {
    DWORD a = GetFileAttributesW(std::wstring(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsDirectory(std::wstring_view path) {
    DWORD a = GetFileAttributesW(std::wstring(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RefreshControls() {}
void LockControls() {}
void DisableConsoleButton(int) {}
