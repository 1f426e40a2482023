/*
 * Derives a window class and mutex name from a hash of the run directory. A second start finds the
 * first one's window and asks it to show itself.
 */
#include "app/SingleInstance.h"

#include <cstdint>

#include "config/AppConfig.h"

std::wstring MainWindowClassName() {
    // FNV-1a of the directory, so each installation has a window class of its own.
    std::wstring dir = RunDirectory();
    // These are FNV-1a's 32-bit offset basis and prime.
    uint32_t hash = 2166136261u;
    for (wchar_t c : dir) {
        // ASCII letters are folded, so directories differing only in case share one name.
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        hash = (hash ^ (uint32_t)c) * 16777619u;
    }
    wchar_t name[64];
    wsprintfW(name, L"VelmoBotRun.Main.%08X", hash);
    return name;
}

UINT ActivateMessage() {
    static UINT message = RegisterWindowMessageW(L"VelmoBotRun.Activate");
    return message;
}

bool HandOverToRunningInstance(UniqueHandle& instanceMutex) {
    std::wstring name = L"Local\\" + MainWindowClassName();
    instanceMutex.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    // Only an existing mutex means another instance; a failed create lets this start run.
    if (!instanceMutex || GetLastError() != ERROR_ALREADY_EXISTS) return false;
    // The first one may still be creating its window.
    for (int i = 0; i < 100; ++i) {
        // There are up to 100 tries 50 ms apart. If no window is found, it still returns true.
        if (HWND other = FindWindowW(MainWindowClassName().c_str(), nullptr)) {
            DWORD pid = 0;
            GetWindowThreadProcessId(other, &pid);
            AllowSetForegroundWindow(pid);
            PostMessageW(other, ActivateMessage(), 0, 0);
            break;
        }
        Sleep(50);
    }
    return true;
}
