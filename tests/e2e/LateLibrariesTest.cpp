// What the manager loads before its window shows. The test starts it as its debugger: at each
// library's load the whole process stands still until the test lets it go on, so whether the
// window was already visible at that moment is a fact, not a race.
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

#include "base/UniqueHandle.h"
#include "e2e/Harness.h"
#include "support/WindowWalk.h"

namespace {

std::wstring LowerFileName(const std::wstring& path) {
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    for (auto& c : name)
        if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
    return name;
}

// Asks nothing of the process's thread, which stands still while the test looks.
bool HasVisibleWindow(DWORD pid) {
    bool found = false;
    ForEachTopLevelWindow([&](HWND w) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        found = owner == pid && IsWindowVisible(w);
        return !found;
    });
    return found;
}

std::wstring LoadedName(const LOAD_DLL_DEBUG_INFO& load) {
    wchar_t path[MAX_PATH * 2];
    const DWORD n = load.hFile ? GetFinalPathNameByHandleW(load.hFile, path, MAX_PATH * 2, 0) : 0;
    return n > 0 && n < MAX_PATH * 2 ? LowerFileName(std::wstring(path, n)) : std::wstring();
}

struct LoadsBeforeWindow {
    bool windowShown = false;
    std::vector<std::wstring> libraries;  // loaded while no window of the process was visible
};

// Runs exe under the test as its debugger until a window of it is visible (or 60 s pass), then
// lets it go; the process keeps running.
LoadsBeforeWindow WatchStartup(const std::wstring& exe, DWORD& pid) {
    LoadsBeforeWindow seen;
    STARTUPINFOW si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        BinDirectory().c_str(), &si, &pi))
        return seen;
    UniqueHandle process(pi.hProcess), thread(pi.hThread);
    pid = pi.dwProcessId;
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    DEBUG_EVENT event{};
    while (GetTickCount64() < giveUp && WaitForDebugEvent(&event, 1000) != FALSE) {
        DWORD answer = DBG_CONTINUE;
        switch (event.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            // The image's file handle is the debugger's to close (null when there is none).
            UniqueHandle(event.u.CreateProcessInfo.hFile).reset();
            break;
        case LOAD_DLL_DEBUG_EVENT: {
            const UniqueHandle file(event.u.LoadDll.hFile);
            if (!HasVisibleWindow(pid)) seen.libraries.push_back(LoadedName(event.u.LoadDll));
            break;
        }
        case EXCEPTION_DEBUG_EVENT:
            // The loader's breakpoint is the debugger's; every other exception is the program's own.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                answer = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        const bool ended = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        seen.windowShown = !ended && HasVisibleWindow(pid);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
        if (ended || seen.windowShown) break;
    }
    // From here on the program runs as any other; waiting for no more events, the test lets it go.
    if (seen.windowShown) DebugActiveProcessStop(pid);
    return seen;
}

// The full path, in lower case, of each module of pid named name (lower case).
std::vector<std::wstring> ModulePaths(DWORD pid, const std::wstring& name) {
    std::vector<std::wstring> paths;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid));
    if (!snapshot) return paths;
    MODULEENTRY32W module{sizeof module};
    for (BOOL more = Module32FirstW(snapshot.get(), &module); more; more = Module32NextW(snapshot.get(), &module)) {
        if (LowerFileName(module.szModule) != name) continue;
        std::wstring path = module.szExePath;
        for (auto& c : path)
            if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        paths.push_back(path);
    }
    return paths;
}

}  // namespace

// The shell and its helpers load at their first call, after the window shows: linked in, they and
// everything they load in turn would load before wWinMain. The rich edit's library loads with the
// log box, made once the window shows. A module list read while each library
// loads, and the window not yet visible, must not name them.
TEST(Startup, LoadsTheShellAndRichEditLibrariesOnlyAfterItsWindowShows) {
    TestFolder folder(L"late-libraries");
    const std::wstring exe = folder / L"VelmoBotRun.exe";
    ASSERT_TRUE(CopyBinary(RealProduct, exe));
    DWORD pid = 0;
    const LoadsBeforeWindow seen = WatchStartup(exe, pid);
    ASSERT_TRUE(seen.windowShown);
    std::wstring list;
    for (const std::wstring& name : seen.libraries) list += name + L" ";
    // The names are read right: what shows a window was loaded before it.
    ASSERT_NE(list.find(L"user32.dll"), std::wstring::npos) << list;
    for (const wchar_t* late : {L"shell32.dll", L"shlwapi.dll", L"msimg32.dll", L"msftedit.dll"})
        EXPECT_EQ(list.find(late), std::wstring::npos) << late << " loaded before the window showed: " << list;
    KillProcess(pid);
}

// The common controls are reached by name at their first call, not imported: the manifest's
// redirection must still give version 6, the one the buttons' class comes from, and no other.
// Version 6 is the side-by-side store's; the system folder's is version 5. (Under Wine both
// files carry version 5.81 and the folder alone makes the difference, as it does on Windows.)
TEST(Startup, LoadsTheCommonControlsOfVersionSixAndNoOther) {
    TestFolder folder(L"common-controls");
    const std::wstring exe = folder / L"VelmoBotRun.exe";
    ASSERT_TRUE(CopyBinary(RealProduct, exe));
    DWORD pid = 0;
    ASSERT_TRUE(WatchStartup(exe, pid).windowShown);
    const std::vector<std::wstring> paths = ModulePaths(pid, L"comctl32.dll");
    KillProcess(pid);
    std::wstring list;
    for (const std::wstring& path : paths) list += path + L" ";
    ASSERT_EQ(paths.size(), 1u) << list;
    EXPECT_NE(paths[0].find(L"\\winsxs\\"), std::wstring::npos) << list;
    EXPECT_NE(paths[0].find(L"common-controls"), std::wstring::npos) << list;
}
