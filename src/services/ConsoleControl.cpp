#include "services/ConsoleControl.h"

#include "base/ScopeExit.h"
#include "base/UniqueHandle.h"
#include "log/Log.h"
#include "services/ConsoleCalls.h"
#include "services/CtrlHandlerAdd.h"
#include "services/ServiceTimings.h"
#include "timing/PumpingWait.h"

#include <atomic>
#include <optional>
#include <vector>

namespace {

// A GUI program has no use for Ctrl+C. Raising it in a service's console reaches every process
// attached to that console, the manager included: without a handler of its own the default one
// would end the manager. A handler, not SetConsoleCtrlHandler(NULL, TRUE): the ignore flag that
// one sets is inherited by every service started afterwards, which would then never see the
// Ctrl+C of a stop.
//
// Windows resets a process's handlers to the default one alone at every AttachConsole and
// FreeConsole, so the handler is registered again after each. Two handlers, registered in turn,
// the new one in before the old one out: where the table is kept (Wine) it then never goes empty
// and never grows. They differ in what they note, so no linker folds them into one.
std::atomic<int> lastCtrlHandler{-1};

HANDLE CtrlEventSeen() {
    static const UniqueHandle seen(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    return seen.get();
}

BOOL TakeCtrlEvent(DWORD type, int handler) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
    lastCtrlHandler = handler;
    SetEvent(CtrlEventSeen());
    return TRUE;
}

BOOL WINAPI TakeCtrlEvent0(DWORD type) { return TakeCtrlEvent(type, 0); }
BOOL WINAPI TakeCtrlEvent1(DWORD type) { return TakeCtrlEvent(type, 1); }
constexpr PHANDLER_ROUTINE CtrlHandlers[2] = {TakeCtrlEvent0, TakeCtrlEvent1};
int registeredCtrlHandler = 0;  // under the attach lock
// Whether the last registration went in. Where it did not, the table may hold the default handler
// alone (Windows empties it at each attach): a Ctrl+C raised now would end the manager.
std::atomic<bool> ctrlHandlerInForce{false};
std::atomic<bool> refusalNoticeGiven{false};

// Under the attach lock. The new handler goes in, and is seen to, before the old one goes: the
// table is never left without one of ours while the system answered.
bool RegisterCtrlHandler() {
    const int next = 1 - registeredCtrlHandler;
    if (!AddConsoleCtrlHandler(CtrlHandlers[next])) {
        ctrlHandlerInForce = false;
        return false;
    }
    SetConsoleCtrlHandler(CtrlHandlers[registeredCtrlHandler], FALSE);
    registeredCtrlHandler = next;
    ctrlHandlerInForce = true;
    return true;
}

// How long the manager stays attached after raising Ctrl+C for its own handler to see the event.
// The system runs the handlers on a thread it starts in each attached process; detaching before
// that thread has run would leave it the reset table, whose default handler ends the process. A
// few milliseconds on Windows, tens under Wine, longer on a loaded machine; the bound only counts
// when the event never comes. The stop's grace time starts after the keys, so a service's own
// time is untouched: a stop takes at most this much longer.
constexpr DWORD CtrlEventDeliveryMs = 3000;

void AfterConsoleChange() { RegisterCtrlHandler(); }

void Detach() {
    DetachFromConsole();
    AfterConsoleChange();
}

// The manager attached to a process's console, under the attach lock; detached, then unlocked,
// when it goes. Its console control handler is in force all along.
struct AttachedConsole {
    std::unique_lock<std::mutex> lock;
    ScopeExit<void (*)()> detach;
};

// Empty when the manager could not attach to processId's console.
std::optional<AttachedConsole> AttachToConsole(uint32_t processId) {
    std::unique_lock<std::mutex> lock(ConsoleAttachLock());
    if (processId == 0) return std::nullopt;
    const bool attached = AttachToConsoleOf(processId);
    // A refused attach may have reset the handlers as well.
    AfterConsoleChange();
    if (!attached) return std::nullopt;
    return AttachedConsole{std::move(lock), ScopeExit<void (*)()>(&Detach)};
}

// The input of the console the manager is attached to.
UniqueFile OpenConsoleInput() {
    return UniqueFile(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
}

}  // namespace

std::mutex& ConsoleAttachLock() {
    static std::mutex lock;
    return lock;
}

void InstallCtrlEventShield() {
    std::lock_guard<std::mutex> lock(ConsoleAttachLock());
    // A parent that ignored Ctrl+C (or started the manager in a new process group) passes the
    // ignore flag on, and every service started from here would inherit it in turn and never see
    // the Ctrl+C of a stop.
    SetConsoleCtrlHandler(nullptr, FALSE);
    RegisterCtrlHandler();
}

HWND ConsoleWindowOfProcess(uint32_t processId) {
    const auto console = AttachToConsole(processId);
    return console ? GetConsoleWindow() : nullptr;
}

CtrlCResult SendCtrlCToConsole(uint32_t processId) {
    const auto console = AttachToConsole(processId);
    if (!console) return CtrlCResult::NotAttached;
    // Without a handler of ours in the table the event would end the manager.
    if (!ctrlHandlerInForce) return CtrlCResult::NoHandler;
    ResetEvent(CtrlEventSeen());
    if (!RaiseCtrlCInConsole()) return CtrlCResult::NotAttached;
    // Not a pumping wait: nothing that runs on this thread meanwhile may take the attach lock. Stops
    // run on workers, so the UI thread never waits here.
    WaitForSingleObject(CtrlEventSeen(), CtrlEventDeliveryMs);
    return CtrlCResult::Raised;
}

bool WriteKeysToConsole(uint32_t processId, std::initializer_list<ConsoleKey> keys) {
    const auto console = AttachToConsole(processId);
    if (!console) return false;
    UniqueFile input = OpenConsoleInput();
    if (!input) return false;
    std::vector<INPUT_RECORD> records;
    for (const ConsoleKey& key : keys) {
        for (BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = down;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.wVirtualKeyCode = key.VirtualKey;
            r.Event.KeyEvent.wVirtualScanCode = (WORD)MapVirtualKeyW(key.VirtualKey, MAPVK_VK_TO_VSC);
            r.Event.KeyEvent.uChar.UnicodeChar = key.Character;
            records.push_back(r);
        }
    }
    DWORD written = 0;
    return WriteConsoleInputW(input.get(), records.data(), (DWORD)records.size(), &written) &&
           written == records.size();
}

bool DisableQuickEdit(uint32_t processId) {
    const auto console = AttachToConsole(processId);
    if (!console) return false;
    UniqueFile input = OpenConsoleInput();
    DWORD mode = 0;
    if (!input || !GetConsoleMode(input.get(), &mode)) return false;
    // QuickEdit is one of the extended flags, which the console takes only with that flag set.
    return SetConsoleMode(input.get(), (mode | ENABLE_EXTENDED_FLAGS) & ~DWORD(ENABLE_QUICK_EDIT_MODE)) != FALSE;
}

void SendStopKeys(uint32_t processId) {
    if (SendCtrlCToConsole(processId) == CtrlCResult::NoHandler && !refusalNoticeGiven.exchange(true))
        AppendLog(L"！　无法接管控制台事件，停止服务时不发送 Ctrl+C", LogWarning);
    // The lock is not held across this wait, so nothing dispatched meanwhile can block on it.
    PumpingWait(Timings().CtrlCToKeysMs);
    WriteKeysToConsole(processId, {{'Y', L'y'}, {VK_RETURN, L'\r'}});
}
