// Linked into VelmoBotRunSeamed.exe, a test build of the manager, and into nothing else: its
// console calls and its AddConsoleCtrlHandler stand in for the program's own (services/ConsoleCalls,
// services/CtrlHandlerAdd), so the manager meets what Windows does where Wine does otherwise.
//  - Windows resets a process's table of console control handlers at every AttachConsole and
//    FreeConsole (Wine keeps it): this build loses its handlers at each.
//  - Windows delivers a Ctrl+C raised in a console to every process attached to it, the one that
//    raised it included, on a thread the system starts in each. Wine delivers it to the raiser
//    only now and then: under Wine this build delivers it to itself, on such a thread.
//  - Windows may refuse a console control handler (out of memory): with a file named
//    "refuse-ctrl-handler" beside the executable, this build's AddConsoleCtrlHandler, linked in
//    place of the program's own, refuses every handler.
#include <windows.h>

#include <mutex>
#include <set>
#include <string>

#include "base/UniqueHandle.h"
#include "services/ConsoleCalls.h"
#include "services/CtrlHandlerAdd.h"

namespace {

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The routine the system starts its thread at: it runs the process's handlers, last registered
// first, and the default one when none takes the event. Exported by kernelbase on Windows and Wine.
LPTHREAD_START_ROUTINE SystemCtrlRoutine() {
    HMODULE kernelbase = GetModuleHandleW(L"kernelbase.dll");
    return kernelbase ? reinterpret_cast<LPTHREAD_START_ROUTINE>(
                            reinterpret_cast<void*>(GetProcAddress(kernelbase, "CtrlRoutine")))
                      : nullptr;
}

void DeliverCtrlCToSelf() {
    static const LPTHREAD_START_ROUTINE routine = SystemCtrlRoutine();
    if (!routine) return;
    UniqueHandle thread(CreateThread(nullptr, 0, routine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr));
}

bool BesideExecutable(const wchar_t* name) {
    wchar_t exe[MAX_PATH * 4];
    std::wstring path(exe, GetModuleFileNameW(nullptr, exe, MAX_PATH * 4));
    path = path.substr(0, path.find_last_of(L'\\') + 1) + name;
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every handler the manager has added: Windows' reset of the table takes them all out, leaving
// the default handler, which ends the process.
std::mutex handlersLock;
std::set<PHANDLER_ROUTINE>& AddedHandlers() {
    static std::set<PHANDLER_ROUTINE> handlers;
    return handlers;
}

void EmptyCtrlHandlerTable() {
    std::lock_guard<std::mutex> lock(handlersLock);
    for (PHANDLER_ROUTINE handler : AddedHandlers()) {
        while (SetConsoleCtrlHandler(handler, FALSE)) {
        }
    }
}

}  // namespace

bool AttachToConsoleOf(uint32_t processId) {
    const bool attached = AttachConsole(processId) != FALSE;
    // A refused attach may reset the table as well.
    EmptyCtrlHandlerTable();
    return attached;
}

void DetachFromConsole() {
    FreeConsole();
    EmptyCtrlHandlerTable();
}

bool RaiseCtrlCInConsole() {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return false;
    if (UnderWine()) DeliverCtrlCToSelf();
    return true;
}

bool AddConsoleCtrlHandler(PHANDLER_ROUTINE handler) {
    static const bool refuse = BesideExecutable(L"refuse-ctrl-handler");
    if (refuse) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    std::lock_guard<std::mutex> lock(handlersLock);
    if (!SetConsoleCtrlHandler(handler, TRUE)) return false;
    AddedHandlers().insert(handler);
    return true;
}
