// Whether a process lives, which top-level window is its console, and showing or hiding it.
#include "services/ConsoleControl.h"
#include "services/ControlHooks.h"
#include "services/Probes.h"
#include "services/ProcessTree.h"
#include "services/ServiceState.h"
#include "timing/PumpingWait.h"

#include <psapi.h>

#include <algorithm>
#include <vector>

namespace {

struct WindowEntry {
    HWND Window;
    DWORD ProcessId;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    reinterpret_cast<std::vector<WindowEntry>*>(param)->push_back({window, processId});
    return TRUE;
}

// The service's console window while the service lives; null otherwise, so a window whose
// service has gone (its handle perhaps another program's by now) is never touched.
HWND LiveConsoleWindow(int serviceIndex) {
    const ServiceSlot& slot = Slot(serviceIndex);
    const HWND console = slot.ConsoleWindow;
    return IsServiceAlive(slot) && IsWindow(console) ? console : nullptr;
}

}  // namespace

UniqueHandle OpenServiceProcess(const ServiceSlot& slot, DWORD access) {
    const uint32_t processId = slot.ProcessId;
    const uint64_t created = slot.CreationTime;
    if (processId == 0 || created == 0) return {};
    // One process asked by its id, rather than the whole process list.
    UniqueHandle process(OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process || WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT) return {};
    if (ProcessCreationTime(process.get()) != created) return {};
    return process;
}

bool IsServiceAlive(const ServiceSlot& slot) { return OpenServiceProcess(slot).valid(); }

bool AnyServiceAlive() {
    for (int index = 0; index < ServiceCount; ++index)
        if (IsServiceAlive(Slot(index))) return true;
    return false;
}

HWND FindProcessWindow(uint32_t processId) {
    if (processId == 0) return nullptr;
    // A console program's window is the one its console reports. The enumeration could meet a
    // top-level window the program made for its own ends first, a hidden one too, and a console
    // window belongs to its console host, which Windows may report as its owner or not.
    if (const HWND console = ConsoleWindowOfProcess(processId)) return console;
    // A program without a console: the first of its top-level windows, at the root of its owners.
    std::vector<WindowEntry> snapshot;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&snapshot));
    for (const WindowEntry& entry : snapshot) {
        if (entry.ProcessId == processId) return GetAncestor(entry.Window, GA_ROOTOWNER);
    }
    return nullptr;
}

void HideConsoleWindow(int serviceIndex) {
    if (const HWND console = LiveConsoleWindow(serviceIndex)) ShowWindowAsync(console, SW_HIDE);
}

void ToggleConsoleWindow(int serviceIndex) {
    // The exit hides the consoles itself; a click that reaches here meanwhile shows nothing.
    if (Exiting) return;
    const HWND console = LiveConsoleWindow(serviceIndex);
    if (!console) return;
    const bool show = (IsWindowVisible(console) & 1) == 0;
    ShowWindowAsync(console, show ? SW_SHOWNORMAL : SW_HIDE);
    if (show) SwitchToThisWindow(console, TRUE);
    // The change happens on the console's own thread. Give it a moment, never more, so the
    // captions that follow name what the next click will do.
    PumpingWaitUntil([console, show] { return (IsWindowVisible(console) != FALSE) == show; }, 250, 10);
    RefreshControls();
}
