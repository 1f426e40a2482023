// Linked into VelmoBotRunSeamed.exe, a test build of the manager, and into nothing else: its
// console calls and its AddConsoleCtrlHandler stand in for the program's own (services/ConsoleCalls,
// services/CtrlHandlerAdd), so the manager meets what Windows does where Wine does otherwise.
//  - Windows resets a process's table of console control handlers at every AttachConsole and
//    FreeConsole (Wine keeps it): this build loses its handlers at each.
//  - Windows delivers a Ctrl+C raised in a console to every process attached to it, the one that
//    raised it included, once, on a thread the system starts in each. Wine delivers it to the
//    raiser not always, and sooner or later: under Wine this build delivers it to itself, on
//    such a thread, and keeps Wine's own delivery of it from the manager's handlers, so they see
//    it once, as on Windows. (Seen twice, the second could come after the manager detached and
//    lost its handlers, and end it as the default handler does.)
//  - Windows may refuse a console control handler (out of memory): with a file named
//    "refuse-ctrl-handler" beside the executable, this build's AddConsoleCtrlHandler, linked in
//    place of the program's own, refuses every handler.
#include <windows.h>

#include <atomic>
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

// Set on the thread this build delivers its own Ctrl+C on.
thread_local bool ownDelivery = false;
// Raises whose delivery by Wine, should it come, the gate keeps from the manager's handlers.
std::atomic<int> wineDeliveriesDue{0};

DWORD WINAPI OwnDelivery(void*) {
    static const LPTHREAD_START_ROUTINE routine = SystemCtrlRoutine();
    if (!routine) return 0;
    ownDelivery = true;
    return routine(reinterpret_cast<void*>(CTRL_C_EVENT));
}

void DeliverCtrlCToSelf() { UniqueHandle thread(CreateThread(nullptr, 0, OwnDelivery, nullptr, 0, nullptr)); }

// The handler the system calls first: this build's own delivery goes on to the manager's
// handlers; a Ctrl+C on any other thread is Wine's delivery of a raise, as many as were raised.
// Anything else goes on as well, to the default handler in the end, as on Windows.
BOOL WINAPI Gate(DWORD type) {
    if (type != CTRL_C_EVENT || ownDelivery) return FALSE;
    int due = wineDeliveriesDue.load();
    while (due > 0)
        if (wineDeliveriesDue.compare_exchange_weak(due, due - 1)) return TRUE;
    return FALSE;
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
    static const bool underWine = UnderWine();
    if (underWine) {
        // Last added, called first; the manager's handlers were added after the last raise.
        SetConsoleCtrlHandler(Gate, FALSE);
        SetConsoleCtrlHandler(Gate, TRUE);
        ++wineDeliveriesDue;
    }
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        if (underWine) --wineDeliveriesDue;
        return false;
    }
    if (underWine) DeliverCtrlCToSelf();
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
